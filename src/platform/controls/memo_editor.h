// memo_editor.h: the editing model of a memo's text in a window, fed key codes, and the run
// of it on the console.
//
// A MemoEditor holds the text, wrapped at the window's width, and the cursor, and answers
// each key with what it did. It draws nothing: run_memo_editor shows window() at the
// window's place after every key and puts the cursor at cursor_row(), cursor_col().
//
//   | Key                  | Effect                                                  |
//   |----------------------|---------------------------------------------------------|
//   | a character 32..255  | inserted at the cursor (127 excepted)                   |
//   | Enter                | a hard line break inserted at the cursor                |
//   | Backspace, Del       | the character before, at the cursor deleted             |
//   | Left, Right          | one character back, on (across line breaks)             |
//   | Up, Down             | the line above, below, at the same column or its end    |
//   | PgUp, PgDn           | a window's height of lines up, down (to the first, last)|
//   | Home, End            | the start, end of the wrapped line                      |
//   | Ctrl-W (Ctrl-End)    | Save                                                    |
//   | Esc                  | Leave                                                   |
// Invariants:
//  1. Hard line breaks are CR LF in the stored memo and '\n' while editing; the soft breaks
//     (0x8D 0x0A) that other programs store are dropped, and end marks (0x1A) with them: the
//     text is wrapped afresh.
//  2. A hard line longer than the width breaks after its last blank within the width, or at
//     the width when it has none.
//  3. The cursor is an offset into the text, 0..size; its line is the last wrapped line that
//     starts at or before it, and that line is always in the window.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"

namespace qv {

std::string memo_text_from_stored(std::string_view stored);
std::string memo_text_to_stored(std::string_view text);

enum class MemoOutcome { Edited, Save, Leave };

struct MemoLine {
  std::size_t start, length;
};

class MemoEditor {
 public:
  MemoEditor(std::string text, int rows, int width);

  MemoOutcome key(int code);

  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  // The texts of the wrapped lines in the window, from its first row (at most `rows`).
  std::vector<std::string_view> window() const;
  int cursor_row() const;  // within the window
  int cursor_col() const;

 private:
  void edit(int code);
  void follow_cursor();
  std::size_t cursor_line() const;

  std::string text_;
  std::size_t rows_, width_;
  std::vector<MemoLine> lines_;
  std::size_t cursor_ = 0;
  std::size_t top_ = 0;  // first wrapped line in the window
};

// The text is in `code_page`: drawn in it, and a typed character taken as its byte there or
// refused with the bell (cell_glyph.h).
struct MemoWindow {
  int top, left, rows, width;
  int code_page = 437;
};

// Runs the editor in `window` until Save (the text is returned) or Leave (nullopt). Before
// every key the window is cleared and the lines written in the current colour; key waits
// honour key bindings with `where`.
std::optional<std::string> run_memo_editor(Console& console, const MemoWindow& window,
                                           std::string text, const WaitContext& where);

}  // namespace qv
