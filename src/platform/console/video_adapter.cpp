// video_adapter.cpp: display memory, cursor and the video BIOS services of the model.
#include "video_adapter.h"

#include <algorithm>

namespace qv {

// Keeps one text page as two parallel arrays, character and attribute bytes in page_ and a code
// page number per cell in pages_. Construction runs through set_mode(), which fills both before
// anything reads them. The BIOS-style calls act at the cursor that set_cursor_position() left,
// while put() and set_pages() take coordinates. Methods that change this state raise version_;
// bytes written through a span from memory() do not, so touch() must follow.
VideoAdapter::VideoAdapter(int mode) { set_mode(mode); }

void VideoAdapter::set_mode(int mode) {
  mode_ = mode == 7 ? 7 : (mode <= 0 ? 3 : mode);
  for (int i = 0; i < kPageBytes; i += 2) {
    page_[i] = ' ';
    page_[i + 1] = 0x07;
  }
  scratch_.fill(0);
  // The member initialiser leaves zeros here, so the plane needs this fill even on construction.
  pages_.fill(437);
  cursor_row_ = cursor_col_ = 0;
  cursor_start_ = mode_ == 7 ? 11 : 6;
  cursor_end_ = mode_ == 7 ? 12 : 7;
  touch();
}

void VideoAdapter::set_cursor_shape(std::uint8_t start, std::uint8_t end) {
  cursor_start_ = start;
  cursor_end_ = end;
  touch();
}

void VideoAdapter::set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t col) {
  // Counted before the page test, so a call naming another page still shows in the count.
  ++bios_cell_calls_;
  if (page != 0) return;
  // Clamped rather than refused: row 200 becomes 24, which keeps the cell offsets taken from the
  // cursor inside page_.
  cursor_row_ = std::min<int>(row, kRows - 1);
  cursor_col_ = std::min<int>(col, kColumns - 1);
  touch();
}

VideoAdapter::CursorInfo VideoAdapter::get_cursor(std::uint8_t page) const {
  if (page != 0) return {0, 0, 0, 0};
  return {static_cast<std::uint8_t>(cursor_row_), static_cast<std::uint8_t>(cursor_col_),
          cursor_start_, cursor_end_};
}

VideoAdapter::CharAttr VideoAdapter::read_char_attr(std::uint8_t page) const {
  ++bios_cell_calls_;
  if (page != 0) return {0, 0};
  const int at = offset(cursor_row_, cursor_col_);
  return {page_[at], page_[at + 1]};
}

void VideoAdapter::write_char_attr(std::uint8_t page, std::uint8_t ch, std::uint8_t attr,
                                   int count) {
  ++bios_cell_calls_;
  if (page != 0) return;
  // Runs on across row ends. From (24, 78) with a count of 5, the offsets are 3996 and 3998, then
  // 4000 stops it after two cells.
  for (int at = offset(cursor_row_, cursor_col_); count > 0 && at < kPageBytes; at += 2, --count) {
    page_[at] = ch;
    page_[at + 1] = attr;
    pages_[static_cast<std::size_t>(at / 2)] = 437;
  }
  touch();
}

std::span<std::uint8_t> VideoAdapter::memory(std::uint16_t segment) {
  return segment == segment_for_mode(mode_) ? std::span<std::uint8_t>(page_)
                                            : std::span<std::uint8_t>(scratch_);
}

std::span<const std::uint8_t> VideoAdapter::memory(std::uint16_t segment) const {
  return segment == segment_for_mode(mode_) ? std::span<const std::uint8_t>(page_)
                                            : std::span<const std::uint8_t>(scratch_);
}

void VideoAdapter::put(int row, int col, std::uint8_t ch, std::uint8_t attr,
                       std::uint16_t code_page) {
  // Unchecked: row 0, column 80 gives offset 160, the first cell of row 1.
  const int at = offset(row, col);
  page_[at] = ch;
  page_[at + 1] = attr;
  pages_[static_cast<std::size_t>(cell(row, col))] = code_page;
  ++version_;
}

void VideoAdapter::set_pages(int row, int col, std::span<const std::uint16_t> pages) {
  if (row < 0 || row >= kRows || col < 0 || col >= kColumns) return;
  // Clips at the row's end: from column 70 at most 10 entries are taken.
  const std::size_t n = std::min(pages.size(), static_cast<std::size_t>(kColumns - col));
  std::copy_n(pages.begin(), n, pages_.begin() + cell(row, col));
  ++version_;
}

void VideoAdapter::set_all_pages(std::span<const std::uint16_t> pages) {
  // A shorter span leaves the remaining cells' pages as they were.
  std::copy_n(pages.begin(), std::min(pages.size(), pages_.size()), pages_.begin());
  ++version_;
}

}  // namespace qv
