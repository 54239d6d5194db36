// row_fold.h: the 25-row screen shown on a terminal of 24 rows, one row left out.
//
// A terminal of 80 x 24 (the default of most emulators, and a tmux window under its status
// line) shows 24 of the adapter's 25 rows. The row left out is chosen afresh at every frame:
//
//   | Rows     | Rule                                                                 |
//   |----------|----------------------------------------------------------------------|
//   | 0        | always shown: the messages                                           |
//   | 23, 24   | always shown: the status rows                                        |
//   | 1 .. 22  | the one that holds least: a blank cell costs 0, a line, shade or     |
//   |          | block character of page 437 costs 1, any other character 100         |
//
// Invariants:
//  1. Rows 0, 23 and 24 and the cursor's row (while the cursor is shown) are never left out.
//  2. A blank row (every cell a blank, NUL or 255) is left out whenever one is eligible, so
//     no text is lost; without one, a row of lines only, and only then a row with text, the
//     one with the fewest characters.
//  3. Among rows of equal cost the row left out at the frame before stays left out, so the
//     screen does not jump while a blank row stays blank; otherwise the topmost.
#pragma once

#include "video_adapter.h"

namespace qv {

// The adapter's row to leave out; `previous` is the row left out at the frame before (-1:
// none).
int row_to_leave_out(const VideoAdapter& adapter, int previous);

// The terminal row that shows adapter row `row` when `left_out` is left out (-1: nothing
// left out); -1 when it is the row left out.
inline int folded_row(int row, int left_out) {
  if (left_out < 0) return row;
  if (row == left_out) return -1;
  return row > left_out ? row - 1 : row;
}

}  // namespace qv
