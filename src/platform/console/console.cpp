// console.cpp: output, clears, boxes and the keyboard over the adapter model.
#include "console.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "keys.h"
#include "picture.h"
#include "value.h"

namespace qv {

namespace {

// Drawing calls fit their coordinates to the screen, put cells into the adapter model and notify
// the back end, while refresh and a key wait that finds nothing buffered present the model at
// once. The video mode is settled at construction: a forced mode wins, then NO_COLOR, then what
// the back end can do. Typed and pushed keys meet in one queue, which pull_typed_keys fills from
// the back end and take_key empties from the front. Both inkey and wait_state_key rest on
// take_key; the latter also runs bound procedures, which may wait for keys themselves.
int choose_mode(const ConsoleBackend& backend, std::optional<int> force_mode) {
  if (force_mode) return *force_mode == 7 ? 7 : 3;
  const char* no_colour = std::getenv("NO_COLOR");
  if (no_colour != nullptr && *no_colour != '\0') return 7;
  return backend.has_colour() ? 3 : 7;
}

constexpr int kLastRow = VideoAdapter::kRows - 1;
constexpr int kLastCol = VideoAdapter::kColumns - 1;

}  // namespace

Console::Console(ConsoleBackend& backend, Clock& clock, std::optional<int> force_mode)
    : backend_(backend), clock_(clock), adapter_(choose_mode(backend, force_mode)) {
  colour_ = parse_colour_text(colour_text_);
}

namespace {
constexpr KeptPages::Box kWholeScreen{0, 0, VideoAdapter::kRows, VideoAdapter::kColumns};
}  // namespace

void Console::set_colour(std::string_view text) {
  // Parsing over the colours in force lets a text such as ",w+/r" change the enhanced colour
  // alone.
  colour_ = parse_colour_text(text, colour_);
  colour_text_ = std::string(text);
}

// Trims the caller's own bottom and right through the references: 20,70 to 30,90 becomes 20,70 to
// 24,79. On false the caller must draw nothing.
bool Console::cut(int& top, int& left, int& bottom, int& right) const {
  if (top < 0 || left < 0 || top > kLastRow || left > kLastCol) return false;
  bottom = std::min(bottom, kLastRow);
  right = std::min(right, kLastCol);
  return bottom >= top && right >= left;
}

void Console::write(int row, int col, std::string_view bytes, std::uint8_t attr) {
  write(row, col, bytes, attr, 437);
}

void Console::write(int row, int col, std::string_view bytes, std::uint8_t attr, int code_page) {
  if (row < 0 || row > kLastRow || col < 0 || col > kLastCol) return;
  const int n = std::min<int>(static_cast<int>(bytes.size()), VideoAdapter::kColumns - col);
  const auto page = static_cast<std::uint16_t>(code_page);
  for (int i = 0; i < n; ++i)
    adapter_.put(row, col + i, static_cast<std::uint8_t>(bytes[i]), attr, page);
  adapter_.set_cursor_position(0, static_cast<std::uint8_t>(row),
                               static_cast<std::uint8_t>(std::min(col + n, kLastCol)));
  touched();
}

void Console::write(int row, int col, std::string_view bytes) {
  write(row, col, bytes, colour_.standard);
}

void Console::say(int row, int col, const Value& value, std::string_view picture) {
  write(row, col, picture.empty() ? value.display_text() : format_with_picture(value, picture));
}

void Console::clear_rect(int top, int left, int bottom, int right) {
  if (!cut(top, left, bottom, right)) return;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) adapter_.put(r, c, ' ', colour_.standard);
  touched();
}

void Console::clear_screen() {
  clear_rect(0, 0, kLastRow, kLastCol);
  adapter_.set_cursor_position(0, 0, 0);
  if (clear_hook_) clear_hook_();
  touched();
}

void Console::clear_to_end_of_line(int row, int col) {
  if (row < 0 || row > kLastRow || col < 0 || col > kLastCol) return;
  clear_rect(row, col, row, kLastCol);
  // clear_rect leaves the cursor alone, so it is placed here, at the start of the cleared stretch.
  adapter_.set_cursor_position(0, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col));
}

void Console::draw_box(int top, int left, int bottom, int right, std::string_view frame) {
  if (!cut(top, left, bottom, right)) return;
  // A frame string that is too short draws blanks for its missing parts.
  auto part = [&](std::size_t i) -> std::uint8_t {
    return i < frame.size() ? static_cast<std::uint8_t>(frame[i]) : ' ';
  };
  const std::uint8_t a = colour_.standard;
  // With eight characters or fewer the inside keeps what was on the screen.
  if (frame.size() > 8)  // a ninth character fills the inside
    for (int r = top + 1; r < bottom; ++r)
      for (int c = left + 1; c < right; ++c) adapter_.put(r, c, part(8), a);
  for (int c = left + 1; c < right; ++c) {
    adapter_.put(top, c, part(1), a);
    // In a box of one row the top and bottom edges share that row; the test keeps the top edge
    // from being overwritten.
    if (bottom > top) adapter_.put(bottom, c, part(5), a);
  }
  for (int r = top + 1; r < bottom; ++r) {
    adapter_.put(r, left, part(7), a);
    if (right > left) adapter_.put(r, right, part(3), a);
  }
  // Corners last: a box of one row or one column keeps its corners at the ends.
  adapter_.put(top, left, part(0), a);
  if (right > left) adapter_.put(top, right, part(2), a);
  if (bottom > top) {
    adapter_.put(bottom, left, part(6), a);
    if (right > left) adapter_.put(bottom, right, part(4), a);
  }
  adapter_.set_cursor_position(0, static_cast<std::uint8_t>(std::min(top + 1, kLastRow)),
                               static_cast<std::uint8_t>(std::min(left + 1, kLastCol)));
  touched();
}

void Console::set_cursor(int row, int col) {
  adapter_.set_cursor_position(0, static_cast<std::uint8_t>(std::clamp(row, 0, kLastRow)),
                               static_cast<std::uint8_t>(std::clamp(col, 0, kLastCol)));
  touched();
}

std::string Console::save_screen_image() const {
  auto mem = adapter_.display();
  std::string image(mem.begin(), mem.end());
  keep_pages(image, kWholeScreen);
  return image;
}

void Console::keep_pages(std::string_view image, KeptPages::Box box) const {
  kept_pages_.keep(image, adapter_, box);
}

void Console::restore_pages(std::string_view image, KeptPages::Box box) {
  kept_pages_.restore(image, adapter_, box);
}

void Console::restore_screen_image(std::string_view image) {
  auto mem = adapter_.display();
  std::copy_n(image.begin(), std::min(image.size(), mem.size()), mem.begin());
  restore_pages(image, kWholeScreen);
  adapter_.touch();
  touched();
}

void Console::save_screen() { saved_screen_ = save_screen_image(); }

void Console::restore_screen() {
  // The buffer is kept after a restore, so one save can be restored repeatedly; before the first
  // save this does nothing.
  if (!saved_screen_.empty()) restore_screen_image(saved_screen_);
}

void Console::bell() { backend_.bell(); }

void Console::touched() { backend_.changed(adapter_); }

void Console::refresh() { backend_.present(adapter_); }

// ---- keyboard

void Console::push_keys(const std::vector<int>& codes) {
  // Pushed keys go behind those already in the queue but ahead of keys the back end still holds,
  // which are appended at the next pull.
  type_ahead_.insert(type_ahead_.end(), codes.begin(), codes.end());
}

void Console::push_text(std::string_view bytes) {
  // The cast keeps bytes from 0x80 up as codes 128 to 255 where char is signed.
  for (char c : bytes) type_ahead_.push_back(static_cast<std::uint8_t>(c));
}

void Console::clear_type_ahead() {
  // Pulling first means keys still held by the back end are discarded too.
  pull_typed_keys();
  type_ahead_.clear();
}

void Console::pull_typed_keys() {
  while (auto key = backend_.poll_key()) type_ahead_.push_back(function_key_of_alt_digit(*key));
}

int Console::next_key() {
  pull_typed_keys();
  return type_ahead_.empty() ? 0 : type_ahead_.front();
}

std::optional<int> Console::take_key(std::optional<std::int64_t> deadline_ms) {
  pull_typed_keys();
  if (type_ahead_.empty()) {
    backend_.present(adapter_);
    auto key = backend_.read_key(adapter_, deadline_ms);
    if (!key) return std::nullopt;
    type_ahead_.push_back(function_key_of_alt_digit(*key));
  }
  const int key = type_ahead_.front();
  type_ahead_.pop_front();
  last_key_ = key;
  return key;
}

KeyWait Console::inkey(double seconds) {
  std::optional<std::int64_t> deadline;
  // The cap also keeps the product within 64 bits; 0.5 seconds becomes now plus 500.
  if (seconds > 0)  // a limit of more than about thirty years is no limit in practice
    deadline = clock_.now_ms() + std::llround(std::min(seconds, 1e9) * 1000);
  auto key = take_key(deadline);
  if (!key) return {true, 0};
  return {false, *key};
}

int Console::inkey_now() {
  pull_typed_keys();
  if (type_ahead_.empty()) {
    backend_.changed(adapter_);  // a program polling in a loop must not redraw every time
    return 0;
  }
  // The queue is known to hold a key here, so take_key returns without waiting and the dereference
  // holds.
  return *take_key(std::nullopt);
}

int Console::wait_state_key(const WaitContext& where) {
  for (;;) {
    const int key = *take_key(std::nullopt);
    auto it = bindings_.find(key);
    // A bound procedure may wait for keys through this same function; its own key then comes back
    // to it as an ordinary key and doesn't start it a second time.
    const bool running = std::find(running_bindings_.begin(), running_bindings_.end(), key) !=
                         running_bindings_.end();
    if (it == bindings_.end() || running) return key;
    KeyBinding binding = it->second;  // the procedure may rebind the key while it runs
    running_bindings_.push_back(key);
    try {
      binding(where);
    } catch (...) {
      // Without this, a procedure that throws would leave its key marked as running and its
      // binding ignored from then on. Nested waits remove their own entries first, so the last one
      // is this key.
      running_bindings_.pop_back();
      throw;
    }
    running_bindings_.pop_back();
  }
}

void Console::bind_key(int code, KeyBinding binding) { bindings_[code] = std::move(binding); }

void Console::unbind_key(int code) { bindings_.erase(code); }

}  // namespace qv
