// memo_editor.cpp: the memo editing model and its run on the console.
#include "memo_editor.h"

#include <algorithm>

#include "cell_glyph.h"
#include "control_keys.h"

namespace qv {

namespace {

// Takes each hard line in turn and cuts pieces off its front while more than width characters
// remain. With "aaa bbb ccc" and width 8 the last blank is at offset 7, so the lines are {0,8} and
// {8,3}. Width must be at least 1, or a cut would not advance. The result is never empty: an empty
// text, or one ending in '\n', still gets a final line of length 0.
std::vector<MemoLine> wrap(const std::string& text, std::size_t width) {
  std::vector<MemoLine> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::size_t at = start;
    while (end - at > width) {
      std::size_t cut = text.rfind(' ', at + width - 1);
      // A blank before at belongs to a line already cut off, so it counts as none. The blank found
      // stays at the end of its line, which keeps the pieces contiguous.
      cut = (cut == std::string::npos || cut < at) ? at + width : cut + 1;
      lines.push_back({at, cut - at});
      at = cut;
    }
    lines.push_back({at, end - at});
    if (end >= text.size()) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string memo_text_from_stored(std::string_view stored) {
  std::string out;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // Unsigned, because 0x8D in a signed char would be negative and never match.
    const unsigned char ch = static_cast<unsigned char>(stored[i]);
    const bool pair = i + 1 < stored.size() && stored[i + 1] == '\n';
    if ((ch == '\r' || ch == 0x8D) && pair) {
      if (ch == '\r') out += '\n';
      // Skips the '\n' of the pair; a '\r' or 0x8D without one is kept as an ordinary character.
      ++i;
    } else if (ch != 0x1A) {
      out += stored[i];
    }
  }
  return out;
}

std::string memo_text_to_stored(std::string_view text) {
  std::string out;
  for (char ch : text)
    if (ch == '\n')
      out += "\r\n";
    else
      out += ch;
  return out;
}

MemoEditor::MemoEditor(std::string text, int rows, int width)
    : text_(std::move(text)),
      rows_(static_cast<std::size_t>(std::max(rows, 1))),
      width_(static_cast<std::size_t>(std::max(width, 1))) {
  // edit() reads lines_ before it changes anything, so the first wrap has to exist before the
  // first key.
  follow_cursor();
}

MemoOutcome MemoEditor::key(int code) {
  if (code == K_ESC) return MemoOutcome::Leave;
  if (code == K_CTRL_END) return MemoOutcome::Save;
  edit(code);
  follow_cursor();
  return MemoOutcome::Edited;
}

// Works on the wrapping made before this key; lines_ is stale once text_ changes, until key()
// calls follow_cursor().
void MemoEditor::edit(int code) {
  const std::size_t i = cursor_line();
  const std::size_t col = cursor_ - lines_[i].start;
  auto to_line = [&](std::size_t n) {
    // The column is not remembered between moves: from column 9, a line of length 2 puts the
    // cursor at 2, and the next move starts from there.
    cursor_ = lines_[n].start + std::min(col, lines_[n].length);
  };
  switch (code) {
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
      if (i + 1 < lines_.size()) to_line(i + 1);
      break;
    case K_PGUP: to_line(i >= rows_ ? i - rows_ : 0); break;
    case K_PGDN: to_line(std::min(lines_.size() - 1, i + rows_)); break;
    case K_HOME: cursor_ = lines_[i].start; break;
    // At a soft break this offset is also the next line's start, so the cursor then shows at
    // column 0 of the row below.
    case K_END: cursor_ = lines_[i].start + lines_[i].length; break;
    case K_BS:
      if (cursor_ > 0) text_.erase(--cursor_, 1);
      break;
    case K_DEL:
      if (cursor_ < text_.size()) text_.erase(cursor_, 1);
      break;
    case K_ENTER: text_.insert(cursor_++, 1, '\n'); break;
    default:
      if (ctl::is_printable(code)) text_.insert(cursor_++, 1, static_cast<char>(code));
      break;
  }
}

// Wraps the text again and scrolls the window so that the cursor's line is in it.
void MemoEditor::follow_cursor() {
  lines_ = wrap(text_, width_);
  const std::size_t i = cursor_line();
  if (i < top_) top_ = i;
  if (i >= top_ + rows_) top_ = i - rows_ + 1;
}

// The last line that starts at or before the cursor (lines start in increasing order; an
// empty line after a break shares no start with the line before).
std::size_t MemoEditor::cursor_line() const {
  // Starting at the second line keeps the result at 0 or more after the subtraction.
  const auto after =
      std::upper_bound(lines_.begin() + 1, lines_.end(), cursor_,
                       [](std::size_t at, const MemoLine& l) { return at < l.start; });
  return static_cast<std::size_t>(after - lines_.begin()) - 1;
}

// The views point into text_ and hold only until the next edit.
std::vector<std::string_view> MemoEditor::window() const {
  std::vector<std::string_view> out;
  for (std::size_t r = top_; r < lines_.size() && r < top_ + rows_; ++r)
    out.push_back(std::string_view(text_).substr(lines_[r].start, lines_[r].length));
  return out;
}

int MemoEditor::cursor_row() const { return static_cast<int>(cursor_line() - top_); }

int MemoEditor::cursor_col() const {
  return static_cast<int>(cursor_ - lines_[cursor_line()].start);
}

std::optional<std::string> run_memo_editor(Console& console, const MemoWindow& window,
                                           std::string text, const WaitContext& where) {
  MemoEditor editor(std::move(text), window.rows, window.width);
  for (;;) {
    // Lines are written without padding, so leftovers of longer ones must be cleared first.
    console.clear_rect(window.top, window.left, window.top + window.rows - 1,
                       window.left + window.width - 1);
    int row = window.top;
    for (std::string_view line : editor.window())
      console.write(row++, window.left, line, console.standard_attr(), window.code_page);
    console.set_cursor(window.top + editor.cursor_row(), window.left + editor.cursor_col());
    const std::optional<int> key =
        key_in_code_page(console.wait_state_key(where), window.code_page);
    if (!key) {  // a character the text's code page has no place for
      console.bell();
      continue;
    }
    switch (editor.key(*key)) {
      case MemoOutcome::Save: return editor.text();
      case MemoOutcome::Leave: return std::nullopt;
      case MemoOutcome::Edited: break;
    }
  }
}

}  // namespace qv
