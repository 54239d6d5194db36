// Tests of the browse's column layout: what fits, moving and panning.
#include "browse_layout.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using Move = void (BrowseLayout::*)();

// One scripted run: the moves are played in order on a fresh layout, and `first` and `current` are
// the state expected after the last one.
struct PanCase {
  const char* name;
  std::vector<int> widths;
  std::vector<Move> moves;
  int first, current;
};

TEST(BrowseLayoutTest, MovesAndPans) {
  const std::vector<int> wide(12, 10);  // seven fit in 79: 7 * 10 + 6 separators = 76
  // Twenty columns leave room to pan: after six pans the screen shows columns 6 to 12, so the end
  // is not reached and each key really shifts the screen.
  const std::vector<int> wider(20, 10);
  // 10 + 20 + 30 + 15 plus 3 separators is 78 of 79, so panning can only move the current column.
  const std::vector<int> tab{10, 20, 30, 15};  // all four fit
  auto times = [](int n, Move m) { return std::vector<Move>(n, m); };
  // `a` is taken by value, so appending to it leaves the caller's list alone.
  auto cat = [](std::vector<Move> a, const std::vector<Move>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // With `wide`, the furthest `first` is 5, since columns 5 to 11 are the last seven that fit.
  const PanCase cases[] = {
      {"right inside the screen", wide, times(6, &BrowseLayout::right), 0, 6},
      {"right past the screen pans", wide, times(7, &BrowseLayout::right), 1, 7},
      {"right at the last column stays", wide, times(20, &BrowseLayout::right), 5, 11},
      {"left back onto the screen", wide,
       cat(times(8, &BrowseLayout::right), times(7, &BrowseLayout::left)), 1, 1},
      {"left at the first column stays", wide, {&BrowseLayout::left}, 0, 0},
      {"home and end are the screen's edges",
       wide,
       {&BrowseLayout::pan_right, &BrowseLayout::pan_right, &BrowseLayout::end},
       2,
       8},
      {"ctrl-end and ctrl-home", wide, {&BrowseLayout::last_column}, 5, 11},
      {"ctrl-home", wide, {&BrowseLayout::last_column, &BrowseLayout::first_column}, 0, 0},
      // Six Ctrl-Right keys (a Tab over 70 columns of these widths) shift a screen.
      {"tab over wide columns", wider, times(6, &BrowseLayout::pan_right), 6, 6},
      {"pan keeps a current column still shown",
       wide,
       {&BrowseLayout::end, &BrowseLayout::pan_right},
       1,
       6},
      {"pan right stops at the last column", wide, times(30, &BrowseLayout::pan_right), 5, 11},
      {"pan left keeps the current column on screen",
       wide,
       {&BrowseLayout::last_column, &BrowseLayout::pan_left},
       4,
       10},
      {"shift-tab: pans back and home", wider,
       cat(times(6, &BrowseLayout::pan_right),
           cat(times(6, &BrowseLayout::pan_left), {&BrowseLayout::home})),
       0, 0},
      // When everything fits, the Ctrl-Right keys of a Tab move the highlight instead.
      {"tab with all columns shown", tab, times(3, &BrowseLayout::pan_right), 0, 3},
      {"shift-tab with all columns shown", tab,
       cat(times(3, &BrowseLayout::pan_right),
           cat(times(3, &BrowseLayout::pan_left), {&BrowseLayout::home})),
       0, 0},
  };
  for (const auto& c : cases) {
    // Names the case in any failure message from the loop body.
    SCOPED_TRACE(c.name);
    BrowseLayout l(1, 79, 1, c.widths);
    for (Move m : c.moves) (l.*m)();
    EXPECT_EQ(l.first(), c.first);
    EXPECT_EQ(l.current(), c.current);
    // These two check the ordering invariant for every case, apart from its expected numbers.
    EXPECT_LE(l.first(), l.current());
    EXPECT_LE(l.current(), l.last_visible());
  }
}

TEST(BrowseLayoutTest, VisibleColumnsAndTheirPlaces) {
  BrowseLayout l(1, 79, 1, {10, 20, 30, 15, 5});
  const auto v = l.visible();
  // An ASSERT, because the indexing below would run past the end of a shorter vector.
  ASSERT_EQ(v.size(), 4u);  // 10+1+20+1+30+1+15 = 78; the fifth needs 6 more
  // Each x is the previous one plus its width and one separator: 1 + 10 + 1 = 12, 12 + 20 + 1 =
  // 33, 33 + 30 + 1 = 64.
  EXPECT_EQ(v[0].x, 1);
  EXPECT_EQ(v[1].x, 12);
  EXPECT_EQ(v[2].x, 33);
  EXPECT_EQ(v[3].x, 64);
  BrowseLayout huge(1, 79, 1, {120, 3});
  ASSERT_EQ(huge.visible().size(), 1u);  // a column wider than the window is cut to it
  EXPECT_EQ(huge.visible()[0].width, 79);
  // Column 1 does not fit beside the cut column (79 + 1 + 3 = 83), so moving to it makes it the
  // first one, back at the left edge.
  huge.right();
  EXPECT_EQ(huge.first(), 1);
  EXPECT_EQ(huge.x_of_current(), 1);
}

}  // namespace
}  // namespace qv
