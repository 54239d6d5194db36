// memo_box.cpp: the memo box: the text of a memo field read and edited in a box over the
// browse, wrapped at the box's width, written back under the record lock like any field.
//
//   | Rows, columns | What                                                     |
//   |---------------|----------------------------------------------------------|
//   | 4..20, 5..74  | the box, FRAME in YELLOWBLAC                             |
//   | 5, 7          | "Memo: " and the field's name                            |
//   | 6..18, 6..73  | the text, 13 lines of 68 columns                         |
//   | 19, 7         | the keys: Ctrl-W saves, Esc leaves without saving        |
// Keys: characters are inserted at the cursor; Enter breaks the line; Backspace and Del
// delete; arrows, Home, End, PgUp, PgDn move.
// Invariants:
//  1. Hard line breaks are CR LF in the stored memo and '\n' while editing; the soft breaks
//     (0x8D 0x0A) that other programs store are dropped, the text is wrapped afresh.
//  2. The cursor is an offset into the text, 0..size; the line shown with it is the last
//     wrapped line that starts at or before it, and that line is always in the window.
//  3. Nothing is written unless the text changed and the user saved it.
#include <algorithm>
#include <vector>

#include "browse_commands.h"
#include "keys.h"
#include "record_lock.h"
#include "screen_functions.h"

namespace qv {

namespace {

constexpr int kTop = 6, kLeft = 6, kRows = 13, kWidth = 68;

struct Line {
  std::size_t start, length;
};

std::string from_memo(const std::string& stored) {
  std::string out;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(stored[i]);
    const bool pair = i + 1 < stored.size() && stored[i + 1] == '\n';
    if ((ch == '\r' || ch == 0x8D) && pair) {
      if (ch == '\r') out += '\n';
      ++i;
    } else if (ch != 0x1A) {
      out += stored[i];
    }
  }
  return out;
}

std::string to_memo(const std::string& text) {
  std::string out;
  for (char ch : text) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  return out;
}

// Wrapped lines: a hard line longer than the width breaks after its last blank within the
// width, or at the width when it has none.
std::vector<Line> wrap(const std::string& text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::size_t at = start;
    while (end - at > static_cast<std::size_t>(kWidth)) {
      std::size_t cut = text.rfind(' ', at + kWidth - 1);
      cut = (cut == std::string::npos || cut < at) ? at + kWidth : cut + 1;
      lines.push_back({at, cut - at});
      at = cut;
    }
    lines.push_back({at, end - at});
    if (end >= text.size()) break;
    start = end + 1;
  }
  return lines;
}

std::size_t line_of(const std::vector<Line>& lines, std::size_t cursor) {
  std::size_t i = 0;
  while (i + 1 < lines.size() && lines[i + 1].start <= cursor) ++i;
  return i;
}

class MemoBox {
 public:
  MemoBox(Program& p, std::string text) : p_(p), text_(std::move(text)) {}

  // True when the user saved (Ctrl-W); the text is then text().
  bool run() {
    for (;;) {
      draw();
      const int key = p_.console.wait_state_key({"EDITREC", 0, "MEMO"});
      if (key == K_ESC) return false;
      if (key == K_CTRL_END) return true;
      handle(key);
    }
  }
  const std::string& text() const { return text_; }

 private:
  void handle(int key) {
    const std::vector<Line> lines = wrap(text_);
    const std::size_t i = line_of(lines, cursor_);
    const std::size_t col = cursor_ - lines[i].start;
    auto to_line = [&](std::size_t n) {
      cursor_ = lines[n].start + std::min(col, lines[n].length);
    };
    switch (key) {
      case K_LEFT:
        if (cursor_ > 0) --cursor_;
        break;
      case K_RIGHT:
        if (cursor_ < text_.size()) ++cursor_;
        break;
      case K_UP:
        if (i > 0) to_line(i - 1);
        break;
      case K_DOWN:
        if (i + 1 < lines.size()) to_line(i + 1);
        break;
      case K_PGUP: to_line(i >= kRows ? i - kRows : 0); break;
      case K_PGDN: to_line(std::min(lines.size() - 1, i + kRows)); break;
      case K_HOME: cursor_ = lines[i].start; break;
      case K_END: cursor_ = lines[i].start + lines[i].length; break;
      case K_BS:
        if (cursor_ > 0) text_.erase(--cursor_, 1);
        break;
      case K_DEL:
        if (cursor_ < text_.size()) text_.erase(cursor_, 1);
        break;
      case K_ENTER: text_.insert(cursor_++, 1, '\n'); break;
      default:
        if (key >= 32 && key <= 255 && key != 127)
          text_.insert(cursor_++, 1, static_cast<char>(key));
        break;
    }
  }

  void draw() {
    const std::vector<Line> lines = wrap(text_);
    const std::size_t i = line_of(lines, cursor_);
    if (i < top_) top_ = i;
    if (i >= top_ + kRows) top_ = i - kRows + 1;
    p_.console.clear_rect(kTop, kLeft, kTop + kRows - 1, kLeft + kWidth - 1);
    for (std::size_t r = 0; r < static_cast<std::size_t>(kRows) && top_ + r < lines.size(); ++r)
      p_.say(kTop + static_cast<int>(r), kLeft,
             std::string_view(text_).substr(lines[top_ + r].start, lines[top_ + r].length));
    p_.console.set_cursor(kTop + static_cast<int>(i - top_),
                          kLeft + static_cast<int>(cursor_ - lines[i].start));
  }

  Program& p_;
  std::string text_;
  std::size_t cursor_ = 0;
  std::size_t top_ = 0;
};

}  // namespace

void edit_memo(Program& p, const std::string& name) {
  ProcFrame frame(p, "EDITREC");
  SessionState& S = p.S;
  frame.at();
  const std::string stored = p.area().field(name).text();
  const Value screen = SAVEBOX(p.console, 4, 5, 20, 74);
  DRAWBOX(p.console, S.FRAME, 4, 5, 20, 74, S.YELLOWBLAC, true);
  p.say(5, 7, "Memo: " + name);
  p.say(19, 7, "<Ctrl-W> saves the memo     <ESC> leaves it unchanged");
  CURSOR(p.console, "STD");
  MemoBox box(p, from_memo(stored));
  const bool save = box.run();
  RESTBOX(p.console, screen);
  if (save && box.text() != from_memo(stored)) {
    if (!write_under_lock(p, name, Value::memo(to_memo(box.text())))) return;
    p.colour(S.WHITEBLUE);
    p.say(24, 60, "      ");
  }
  p.colour(S.WHITEBLUE);
  CURSOR(p.console, "OFF");
}

}  // namespace qv
