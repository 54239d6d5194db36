// console.h: the screen and keyboard services of the program, over the adapter model.
//
// Everything the procedures draw goes through here or through the adapter model itself (the
// box save/restore and cursor functions reach display memory and the video BIOS services
// directly, as their callers expect). The back end is told after every change and shows the
// model at key waits and, throttled, during long work.
//
// Screen invariants:
//  1. Rows are 0..24 and columns 0..79; every rectangle is cut to row 24 and column 79, and
//     a rectangle that starts outside the screen, or whose bottom/right lies above/left of its
//     top/left after the cut, draws nothing.
//  2. Output, boxes and clears use the standard colour of the current setting; the enhanced
//     colour is for entry fields and highlights (write with enhanced_attr()).
//  3. Text is written as code page 437 bytes and cut at column 79; the cursor ends after it.
//  4. clear_screen() blanks in the standard colour, homes the cursor and runs the clear hook
//     (pending entry fields are dropped through it).
//
// Keyboard invariants:
//  5. Keys typed and keys pushed go through one type-ahead buffer, taken in order.
//  6. inkey() ignores key bindings; wait_state_key() runs the procedure bound to a key with
//     the wait's context, swallows the key and goes on waiting. A binding is not honoured
//     again while it runs.
//  7. last_key() is the last key taken from the buffer (bound keys included); a wait that
//     times out leaves it as it was.
//  8. A key typed as Alt+1 .. Alt+9 or Alt+0 reaches the buffer as F1 .. F10 (keys.h), so
//     it works wherever the function key does, bindings included.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"
#include "colour_text.h"
#include "console_backend.h"
#include "kept_pages.h"
#include "video_adapter.h"

namespace qv {

class Value;

// Where a wait state is waiting: handed to a key binding (F1 -> HELP(proc, line, var)).
struct WaitContext {
  std::string procedure;
  int line = 0;
  std::string variable;
};

using KeyBinding = std::function<void(const WaitContext&)>;

struct KeyWait {
  bool timed_out = false;
  int key = 0;  // 0 when timed out
};

class Console {
 public:
  // The video mode is 3 when the back end has colours and NO_COLOR is not set, else 7;
  // `force_mode` (3 or 7) overrides that choice.
  Console(ConsoleBackend& backend, Clock& clock, std::optional<int> force_mode = std::nullopt);

  VideoAdapter& adapter() { return adapter_; }
  const VideoAdapter& adapter() const { return adapter_; }
  Clock& clock() { return clock_; }
  bool is_colour() const { return adapter_.mode() != 7; }  // ISCOLOR

  // ---- colour
  void set_colour(std::string_view text);
  const std::string& colour_text() const { return colour_text_; }
  std::uint8_t standard_attr() const { return colour_.standard; }
  std::uint8_t enhanced_attr() const { return colour_.enhanced; }

  // ---- output
  // A value at (row, col) in the standard colour, through a display picture when given.
  void say(int row, int col, const Value& value, std::string_view picture = {});
  void write(int row, int col, std::string_view bytes);
  void write(int row, int col, std::string_view bytes, std::uint8_t attr);
  // Table text: bytes of `code_page`, each cell drawn in that page (cell_glyph.h).
  void write(int row, int col, std::string_view bytes, std::uint8_t attr, int code_page);
  void clear_screen();
  void clear_to_end_of_line(int row, int col);
  void clear_rect(int top, int left, int bottom, int right);
  // Corners and sides clockwise from the top left; a ninth character fills the inside.
  void draw_box(int top, int left, int bottom, int right, std::string_view frame);
  void set_cursor(int row, int col);
  int cursor_row() const { return adapter_.cursor_row(); }
  int cursor_col() const { return adapter_.cursor_col(); }
  // Whole screen: 4000 bytes of display memory, no header. The page plane of the cells is
  // kept aside (kept_pages.h) and comes back with the image.
  std::string save_screen_image() const;
  void restore_screen_image(std::string_view image);
  // A box's bytes saved or written back by the caller itself (SAVEBOX, RESTBOX).
  void keep_pages(std::string_view image, KeptPages::Box box) const;
  void restore_pages(std::string_view image, KeptPages::Box box);
  void save_screen();  // into the one buffer
  void restore_screen();
  void bell();
  // Runs at every clear_screen(); replaces the hook set before (empty: none).
  void set_clear_hook(std::function<void()> hook) { clear_hook_ = std::move(hook); }
  // After writing to adapter().memory() directly: lets the back end show it in time.
  void touched();
  void refresh();  // show the model now

  // ---- keyboard
  void push_keys(const std::vector<int>& codes);
  void push_text(std::string_view bytes);  // each byte as a key code
  void clear_type_ahead();
  int next_key();  // the key that inkey would take, 0 when none is waiting
  KeyWait inkey(double seconds);  // seconds <= 0: no limit
  int inkey_now();  // a waiting key, or 0 at once
  int wait_state_key(const WaitContext& where);  // honours bindings, no limit
  int last_key() const { return last_key_; }
  void bind_key(int code, KeyBinding binding);
  void unbind_key(int code);
  bool is_bound(int code) const { return bindings_.count(code) != 0; }

 private:
  bool cut(int& top, int& left, int& bottom, int& right) const;
  void pull_typed_keys();
  std::optional<int> take_key(std::optional<std::int64_t> deadline_ms);

  ConsoleBackend& backend_;
  Clock& clock_;
  VideoAdapter adapter_;
  ColourSetting colour_;
  std::string colour_text_ = "w/n,n/w";
  std::string saved_screen_;
  mutable KeptPages kept_pages_;
  std::function<void()> clear_hook_;
  std::deque<int> type_ahead_;
  int last_key_ = 0;
  std::map<int, KeyBinding> bindings_;
  std::vector<int> running_bindings_;
};

}  // namespace qv
