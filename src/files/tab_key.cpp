// tab_key.cpp: TAB_KEY, the shift of the browse by about a screen of columns (Tab to the
// right, Shift-Tab to the left), made of column-step keys put into the keyboard buffer.
//
// Budget: 70 characters. From the column under the cursor on, each column costs the wider
// of its heading and its field length, plus 1 for the separator; columns are counted until
// the budget is used up or the columns run out. One key fewer than the count is stuffed:
//   | Key       | Keys stuffed                               |
//   |-----------|--------------------------------------------|
//   | Tab       | CHR(2) (Ctrl-Right) per column             |
//   | Shift-Tab | CHR(26) (Ctrl-Left) per column, then CHR(1) (Home) |
// Invariants:
//  1. It measures with the full field list of the current file (COLHEAD, FIELDLEN), also in
//     the rearranged view; nothing is drawn.
//  2. A column number outside the file's fields (the rearranged view may show more columns
//     than the file has) counts as the end of the columns.
//  3. No key is stuffed when the count is 1 or less (the last column for Tab, the first for
//     Shift-Tab, or a column that uses up the budget alone).
#include <algorithm>
#include <vector>

#include "files_commands.h"
#include "keys.h"

namespace qv {

namespace {

int column_width(const SessionState& S, int column) {
  const int heading = static_cast<int>(S.COLHEAD[column].text().size());
  return std::max(heading, static_cast<int>(S.FIELDLEN[column].number()));
}

}  // namespace

void TAB_KEY(Program& p, int& C_FIELD, int& KEY_PRESS) {
  const SessionState& S = p.S;
  const bool right = KEY_PRESS == K_TAB;
  const int fields =
      std::min(p.current_file().NUMFIELDS, std::min(S.COLHEAD.size(), S.FIELDLEN.size()));
  int SCREENWIDT = 70;
  int TABS = 0;
  while (SCREENWIDT > 0) {
    if (C_FIELD < 1 || C_FIELD > fields) break;  // the columns have run out
    ++TABS;
    SCREENWIDT -= column_width(S, C_FIELD) + 1;
    C_FIELD += right ? 1 : -1;
  }
  --TABS;
  if (TABS <= 0) return;
  std::vector<int> STUFF_STRI(static_cast<std::size_t>(TABS), right ? K_CTRL_RIGHT : K_CTRL_LEFT);
  if (!right) STUFF_STRI.push_back(K_HOME);
  p.console.push_keys(STUFF_STRI);
}

}  // namespace qv
