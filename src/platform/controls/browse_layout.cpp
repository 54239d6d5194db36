// browse_layout.cpp: columns on the screen and panning.
#include "browse_layout.h"

#include <algorithm>

namespace qv {

BrowseLayout::BrowseLayout(int left, int width, int separator_width, std::vector<int> widths)
    : left_(left),
      width_(std::max(1, width)),
      sep_(std::max(0, separator_width)),
      widths_(std::move(widths)) {}

// Separators count only between columns, never after the last. With seven columns of 10 in a
// window of 79, 7 * 10 + 6 = 76 fits, and an eighth would make 87.
int BrowseLayout::last_visible_from(int first) const {
  if (count() == 0) return 0;
  // Cutting the first column to the window means it always counts as shown, however wide it is.
  int used = std::min(widths_[first], width_);
  int last = first;
  for (int c = first + 1; c < count(); ++c) {
    used += sep_ + widths_[c];
    if (used > width_) break;
    last = c;
  }
  return last;
}

int BrowseLayout::last_visible() const { return last_visible_from(first_); }

int BrowseLayout::first_showing(int last) const {
  // Walks back from `last` while it stays on the screen. For twelve columns of 10 in 79, `last` =
  // 11 gives 5.
  int first = last;
  while (first > 0 && last_visible_from(first - 1) >= last) --first;
  return first;
}

std::vector<VisibleColumn> BrowseLayout::visible() const {
  std::vector<VisibleColumn> out;
  if (count() == 0) return out;
  int x = left_;
  for (int c = first_; c <= last_visible(); ++c) {
    out.push_back({c, x, std::min(widths_[c], width_)});
    x += widths_[c] + sep_;
  }
  return out;
}

int BrowseLayout::x_of_current() const {
  for (const auto& v : visible())
    if (v.column == current_) return v.x;
  return left_;
}

void BrowseLayout::right() {
  if (current_ + 1 >= count()) return;
  ++current_;
  if (current_ > last_visible()) first_ = first_showing(current_);
}

void BrowseLayout::left() {
  if (current_ == 0) return;
  --current_;
  if (current_ < first_) first_ = current_;
}

void BrowseLayout::first_column() { first_ = current_ = 0; }

void BrowseLayout::last_column() {
  if (count() == 0) return;
  current_ = count() - 1;
  first_ = first_showing(current_);
}

void BrowseLayout::pan_right() {
  if (last_visible() + 1 < count()) {
    ++first_;
    // The current column moves only if it was the one that left.
    current_ = std::max(current_, first_);
  } else if (current_ + 1 < count()) {
    ++current_;
  }
}

void BrowseLayout::pan_left() {
  if (first_ > 0) {
    --first_;
    // Must follow the change of `first_`, because last_visible() depends on it: from first 5,
    // current 11, the result is 4 and 10.
    current_ = std::min(current_, last_visible());
  } else if (current_ > 0) {
    --current_;
  }
}

}  // namespace qv
