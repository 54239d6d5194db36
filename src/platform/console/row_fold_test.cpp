// Tests of the row a 24-row terminal leaves out of the 25-row screen.
#include "row_fold.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// Every row 1..22 holds text unless `rows` gives it other content ("" blank, "=" a line).
VideoAdapter screen(std::initializer_list<std::pair<int, std::string>> rows) {
  VideoAdapter a;
  a.set_cursor_shape(0x20, 0);  // hidden unless a case shows it
  // Each of these rows costs 30 x 100 = 3000, so a row given by a case is the cheaper one.
  for (int r = 1; r <= 22; ++r)
    for (int c = 0; c < 30; ++c) a.put(r, c, 'x', 0x07);
  for (const auto& [row, text] : rows) {
    // The whole row is wiped first; otherwise the 30 letters above would remain and a "blank" row
    // would still cost 3000.
    for (int c = 0; c < VideoAdapter::kColumns; ++c) a.put(row, c, ' ', 0x07);
    const std::uint8_t ch = text == "=" ? 205 : 'y';
    // 79 line characters cost 79 in all, less than one letter at 100.
    const int n = text == "=" ? 79 : static_cast<int>(text.size());
    for (int c = 0; c < n; ++c) a.put(row, c, ch, 0x1E);
  }
  return a;
}

TEST(RowFold, LeavesOutABlankRowThenALineThenTheLeastText) {
  struct Case {
    const char* what;
    VideoAdapter adapter;
    int previous;
    int want;
  } cases[] = {
      {"the browse: row 2 blank", screen({{2, ""}}), -1, 2},
      {"rows 0, 23, 24 blank are kept", screen({{0, ""}, {23, ""}, {24, ""}, {9, ""}}), -1, 9},
      {"the topmost of two blank rows", screen({{5, ""}, {12, ""}}), -1, 5},
      {"the blank row of the frame before", screen({{5, ""}, {12, ""}}), 12, 12},
      {"a line before any text", screen({{7, "="}}), -1, 7},
      {"a blank row before a line", screen({{7, "="}, {15, ""}}), -1, 15},
      {"no blank row: the fewest letters", screen({{4, "yyyy"}, {18, "yy"}}), -1, 18},
  };
  for (const Case& k : cases) EXPECT_EQ(row_to_leave_out(k.adapter, k.previous), k.want) << k.what;
}

TEST(RowFold, NeverTheCursorsRow) {
  VideoAdapter a = screen({{2, ""}, {3, ""}});
  a.set_cursor_shape(6, 7);
  a.set_cursor_position(0, 2, 10);
  // Both rows cost 0 and row 2 was left out before, which would win the tie; the cursor on it
  // rules it out.
  EXPECT_EQ(row_to_leave_out(a, 2), 3);
}

TEST(RowFold, RowsBelowTheOneLeftOutMoveUp) {
  EXPECT_EQ(folded_row(1, 2), 1);
  EXPECT_EQ(folded_row(2, 2), -1);
  // With row 2 gone, the last adapter row lands on 23, the last row of a 24-row terminal.
  EXPECT_EQ(folded_row(24, 2), 23);
  EXPECT_EQ(folded_row(24, -1), 24);
}

}  // namespace
}  // namespace qv
