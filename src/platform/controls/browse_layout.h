// browse_layout.h: which columns of a browse are on the screen, where, and which is current.
//
// Columns are laid from the window's left edge, the first visible one at the left, each
// followed by the column separator, as many as fit the window's width; a single column
// wider than the window is cut to it. Moving and panning:
//
//   | Key         | Effect                                                              |
//   |-------------|---------------------------------------------------------------------|
//   | Right/Left  | next/previous column, bringing it onto the screen                   |
//   | Home/End    | leftmost/rightmost column on the screen                             |
//   | Ctrl-Home   | first column; Ctrl-End: last column                                 |
//   | Ctrl-Right  | pan one column: the leftmost one leaves the screen, the current one  |
//   |             | stays unless it left too; when the last column is on the screen      |
//   |             | already, the next column becomes current instead                     |
//   | Ctrl-Left   | the same towards the first column                                   |
//
// Invariants:
//  1. 0 <= first <= current <= last_visible() < count (when count > 0).
//  2. The visible columns are exactly those from `first` whose widths plus separators fit.
#pragma once

#include <vector>

namespace qv {

struct VisibleColumn {
  int column;  // 0-based
  int x;  // screen column of its first character
  int width;  // shown width (cut to the window)
};

class BrowseLayout {
 public:
  BrowseLayout(int left, int width, int separator_width, std::vector<int> widths);

  int count() const { return static_cast<int>(widths_.size()); }
  int first() const { return first_; }
  int current() const { return current_; }
  int last_visible() const;
  std::vector<VisibleColumn> visible() const;
  int x_of_current() const;

  void right();
  void left();
  void home() { current_ = first_; }
  void end() { current_ = last_visible(); }
  void first_column();
  void last_column();
  void pan_right();
  void pan_left();

 private:
  int last_visible_from(int first) const;
  int first_showing(int last) const;  // the smallest first column with `last` still shown

  int left_, width_, sep_;
  std::vector<int> widths_;
  int first_ = 0;
  int current_ = 0;
};

}  // namespace qv
