// row_fold.cpp: the choice of the row a 24-row terminal leaves out.
#include "row_fold.h"

namespace qv {

namespace {

constexpr int kFirstEligible = 1;
constexpr int kLastEligible = 22;

int cell_cost(const VideoAdapter& a, int row, int col) {
  const std::uint8_t ch = a.char_at(row, col);
  if (ch == 0 || ch == ' ' || ch == 255) return 0;
  if (a.page_at(row, col) == 437 && ch >= 176 && ch <= 223) return 1;  // lines, shades, blocks
  // Above the 80 columns of a row, so a full row of lines (at most 80) still costs less than a
  // single character of text.
  return 100;
}

int row_cost(const VideoAdapter& a, int row) {
  int cost = 0;
  for (int col = 0; col < VideoAdapter::kColumns; ++col) cost += cell_cost(a, row, col);
  return cost;
}

}  // namespace

int row_to_leave_out(const VideoAdapter& adapter, int previous) {
  const int cursor_row = adapter.cursor_visible() ? adapter.cursor_row() : -1;
  int best = -1;
  int best_cost = 0;
  for (int row = kFirstEligible; row <= kLastEligible; ++row) {
    if (row == cursor_row) continue;
    const int cost = row_cost(adapter, row);
    // The strict comparison keeps the topmost of equal rows; only `previous` may replace an equal
    // one. With rows 5 and 12 blank and previous 12, 5 is taken first and 12 then replaces it.
    if (best < 0 || cost < best_cost || (cost == best_cost && row == previous)) {
      best = row;
      best_cost = cost;
    }
  }
  return best;
}

}  // namespace qv
