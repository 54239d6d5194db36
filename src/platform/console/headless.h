// headless.h: the console without a terminal, for tests: scripted keys, checkpoints, a
// virtual clock, and a reader of the screen.
//
// A test writes a script of steps and runs the program under test on h.console():
//
//   Headless h;
//   h.then([](const Screen& s) { EXPECT_EQ(s.text(16, 16, 20), "<RETURN> to continue"); })
//    .time_out()                       // the title wait runs out (virtual time)
//    .keys({K_DOWN, K_ENTER})
//    .then([](const Screen& s) { EXPECT_EQ(s.attr(5, 10), 0x4F); });
//   EXPECT_FALSE(h.run([&] { QUORVEL(h.console()); }));  // false: stopped at the script's end
//
// Invariants:
//  1. Steps are used only when the program waits for a key and the type-ahead buffer is
//     empty. At such a wait every check step in front runs (seeing the screen as it is at that
//     wait), then the next keys step fills the buffer, or a time_out step lets the wait expire:
//     the virtual clock jumps to its deadline.
//  2. A wait that finds the script used up throws ScriptEnded, which run() catches; it does
//     not derive from std::exception, so a program's own handlers do not swallow it.
//  3. time_out() at a wait without a time limit throws ScriptError: the program did not wait
//     the way the test says it does.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clock.h"
#include "console.h"
#include "console_backend.h"
#include "video_adapter.h"

namespace qv {

// What a checkpoint sees: the screen at a key wait.
class Screen {
 public:
  Screen(const VideoAdapter& adapter, int bells, std::optional<std::int64_t> wait_limit_ms,
         std::int64_t now_ms);

  std::string text(int row, int col, int length) const;  // code page 437 bytes
  std::string row(int row) const { return text(row, 0, VideoAdapter::kColumns); }
  // The same cells as the back end shows them, each in the code page it was drawn in.
  std::string utf8(int row, int col, int length) const;
  char32_t letter(int row, int col) const;  // one cell's character
  std::uint16_t code_page(int row, int col) const { return adapter_->page_at(row, col); }
  std::uint8_t ch(int row, int col) const { return adapter_->char_at(row, col); }
  std::uint8_t attr(int row, int col) const { return adapter_->attr_at(row, col); }
  // True when every one of `length` cells from (row, col) has attribute `attr`.
  bool attr_run(int row, int col, int length, std::uint8_t attr) const;
  int cursor_row() const { return adapter_->cursor_row(); }
  int cursor_col() const { return adapter_->cursor_col(); }
  bool cursor_visible() const { return adapter_->cursor_visible(); }
  int bells() const { return bells_; }
  // The time limit of the wait in progress, in milliseconds from now; nothing: no limit.
  std::optional<std::int64_t> wait_limit_ms() const { return wait_limit_ms_; }
  std::int64_t now_ms() const { return now_ms_; }
  // Where `bytes` first occurs, reading row by row; nothing when it is not on screen.
  std::optional<std::pair<int, int>> find(std::string_view bytes) const;
  bool contains(std::string_view bytes) const { return find(bytes).has_value(); }
  // The whole screen as 25 UTF-8 lines, for failure messages.
  std::string dump() const;

 private:
  const VideoAdapter* adapter_;
  int bells_;
  std::optional<std::int64_t> wait_limit_ms_;
  std::int64_t now_ms_;
};

struct ScriptEnded {};  // thrown at a key wait after the last step

class ScriptError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

using Check = std::function<void(const Screen&)>;

class HeadlessBackend final : public ConsoleBackend {
 public:
  HeadlessBackend(VirtualClock& clock, bool colour) : clock_(clock), colour_(colour) {}

  void add_keys(std::vector<int> keys);
  void add_check(Check check);
  void add_time_out();
  bool script_done() const { return steps_.empty() && pending_.empty(); }
  int bells() const { return bells_; }

  bool has_colour() const override { return colour_; }
  void present(const VideoAdapter&) override {}
  void changed(const VideoAdapter&) override {}
  std::optional<int> read_key(const VideoAdapter& adapter,
                              std::optional<std::int64_t> deadline_ms) override;
  std::optional<int> poll_key() override;
  void bell() override { ++bells_; }

 private:
  struct Step {
    enum Kind { Keys, CheckPoint, TimeOut } kind;
    std::vector<int> keys;
    Check check;
  };
  VirtualClock& clock_;
  bool colour_;
  std::deque<Step> steps_;
  std::deque<int> pending_;
  int bells_ = 0;
};

class Headless {
 public:
  // Mode 3 (colour) or 7 (monochrome).
  explicit Headless(int mode = 3);
  Headless(const Headless&) = delete;  // the console refers to the members
  Headless& operator=(const Headless&) = delete;

  Console& console() { return console_; }
  VirtualClock& clock() { return clock_; }
  Screen screen() const;  // as it is now

  Headless& keys(std::initializer_list<int> codes);
  Headless& keys(const std::vector<int>& codes);
  Headless& type(std::string_view text);  // each byte as a key
  Headless& then(Check check);
  Headless& time_out();

  // Runs `program`; true when it returned by itself, false when it stopped at a key wait
  // after the script's last step.
  bool run(const std::function<void()>& program);
  bool script_done() const { return backend_.script_done(); }

 private:
  VirtualClock clock_;
  HeadlessBackend backend_;
  Console console_;
};

}  // namespace qv
