// list_chooser.h: the list chooser (ACHOICE): one entry a row in a window, a light bar on one.
//
// The chooser shows the leading non-empty texts of a list (it stops at the first empty
// text or non-text element), one a row from the window's top; the window's bottom shrinks to
// the number of entries, and with more entries than rows the window scrolls.
//
//   | Key                     | Effect                                                |
//   |-------------------------|-------------------------------------------------------|
//   | Up / Down               | previous / next entry (no wrap), scrolling by one row  |
//   | PgUp / PgDn             | a window's height up / down                           |
//   | Home, Ctrl-PgUp         | first entry                                           |
//   | End, Ctrl-PgDn          | last entry                                            |
//   | a letter or digit       | the next entry that starts with it                    |
//   | Enter                   | the entry's number (1-based)                           |
//   | Esc                     | 0                                                     |
//   | F1 (bound)              | the binding runs; the same entry stays under the bar  |
//
// Invariants:
//  1. An empty list (or a window that starts off the screen) returns 0 at once, drawing
//     nothing.
//  2. Rows are cut to the window's width and padded with blanks to it; the entry under the
//     bar is in the enhanced colour, the others in the standard one; nothing is drawn below
//     the last entry.
//  3. The entry under the bar is always in the window, and the cursor stands at its start.
#pragma once

#include <string>
#include <vector>

#include "console.h"
#include "value_array.h"

namespace qv {

// The leading run of non-empty texts of an array, as the chooser shows them.
std::vector<std::string> leading_texts(const ValueArray& list);

// Where the bar and the window stand: the logic of the chooser without the screen.
struct ChooserState {
  int count = 0;  // entries
  int rows = 0;  // window rows (after the shrink)
  int current = 0;  // 0-based entry under the bar
  int top = 0;  // 0-based entry on the window's first row

  void move_to(int entry);  // clamps and scrolls so that the entry is shown
};

int achoice(Console& console, int top, int left, int bottom, int right,
            const std::vector<std::string>& items, const WaitContext& where = {});
int achoice(Console& console, int top, int left, int bottom, int right, const ValueArray& list,
            const WaitContext& where = {});

}  // namespace qv
