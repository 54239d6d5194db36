// video_adapter.h: an exact model of the PC colour/monochrome text adapter in 80 x 25.
//
// Display memory holds 25 rows of 80 cells; a cell is two bytes, the character (code page
// 437) and the attribute as the hardware reads it:
//
//   | Bits of the attribute | Meaning                                  |
//   |-----------------------|------------------------------------------|
//   | 0..3                  | foreground colour (bit 3: intensity)     |
//   | 4..6                  | background colour                        |
//   | 7                     | blink                                    |
//
//   | Offset in the segment | Size | Content                             |
//   |-----------------------|------|-------------------------------------|
//   | row * 160 + col * 2   | 1    | character byte of cell (row, col)   |
//   | row * 160 + col * 2+1 | 1    | attribute byte of cell (row, col)   |
//
// Beside display memory the adapter keeps the page plane: for every cell, the code page its
// character byte was drawn in (437 unless the cell shows table text, cell_glyph.h). It is
// no part of display memory: SAVEBOX and a direct read see the 4000 bytes alone.
//
// The memory of page 0 is seen at segment B800h in video mode 3 (colour) and at B000h in mode
// 7 (monochrome). The video BIOS services are methods named after their INT 10h function.
// Invariants:
//  1. Only page 0 exists; BIOS calls naming another page read zeros and change nothing.
//  2. memory(segment) of the segment that the mode does not decode gives a scratch block
//     that is never shown (like writing to an absent adapter), never the display memory.
//  3. The cursor position is always inside the screen (row 0..24, column 0..79).
//  4. A cursor shape whose start line has bit 5 (20h) set is hidden.
//  5. version() changes whenever the memory, the cursor or the mode may have changed through
//     this interface (direct writes through memory() must call touch()).
//  6. Every write through put() or the BIOS sets the plane of the cells it writes (437
//     unless put() names a page); set_mode() sets it to 437 everywhere. A direct write
//     leaves it alone: whoever writes the bytes of a saved box back sets the plane too
//     (set_pages), so the box comes back with the letters it had.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace qv {

class VideoAdapter {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kRowBytes = 160;
  static constexpr int kPageBytes = kRows * kRowBytes;  // 4000
  static constexpr std::uint16_t kColourSegment = 0xB800;
  static constexpr std::uint16_t kMonoSegment = 0xB000;

  // Mode 3 or 7 (any other mode is taken as a colour mode). The screen starts blank in
  // attribute 07h with the cursor at (0, 0) in the mode's standard shape.
  explicit VideoAdapter(int mode = 3);

  // Function 00h: set the video mode; clears the screen and resets the cursor.
  void set_mode(int mode);
  int mode() const { return mode_; }
  static std::uint16_t segment_for_mode(int mode) {
    return mode == 7 ? kMonoSegment : kColourSegment;
  }

  struct VideoState {
    std::uint8_t mode;
    std::uint8_t columns;
    std::uint8_t page;
  };
  VideoState get_video_state() const {
    return {static_cast<std::uint8_t>(mode_), kColumns, 0};
  }  // 0Fh

  void set_cursor_shape(std::uint8_t start, std::uint8_t end);  // 01h
  void set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t col);  // 02h
  struct CursorInfo {
    std::uint8_t row, col, start, end;
  };
  CursorInfo get_cursor(std::uint8_t page) const;  // 03h
  struct CharAttr {
    std::uint8_t ch, attr;
  };
  CharAttr read_char_attr(std::uint8_t page) const;  // 08h, at the cursor
  // 09h: writes `count` copies from the cursor on, without moving the cursor; stops at the
  // end of the page.
  void write_char_attr(std::uint8_t page, std::uint8_t ch, std::uint8_t attr, int count);

  // Direct access: the 4000 bytes of the first page as seen at `segment`.
  std::span<std::uint8_t> memory(std::uint16_t segment);
  std::span<const std::uint8_t> memory(std::uint16_t segment) const;
  // The displayed page, whatever the mode.
  std::span<std::uint8_t> display() { return page_; }
  std::span<const std::uint8_t> display() const { return page_; }

  std::uint8_t char_at(int row, int col) const { return page_[offset(row, col)]; }
  std::uint8_t attr_at(int row, int col) const { return page_[offset(row, col) + 1]; }
  void put(int row, int col, std::uint8_t ch, std::uint8_t attr,
           std::uint16_t code_page = 437);  // no bounds forgiveness
  // The page plane: the code page of cell (row, col), and the whole plane row by row.
  std::uint16_t page_at(int row, int col) const { return pages_[cell(row, col)]; }
  std::span<const std::uint16_t> pages() const { return pages_; }
  void set_pages(int row, int col, std::span<const std::uint16_t> pages);  // along a row
  void set_all_pages(std::span<const std::uint16_t> pages);  // every cell
  static int cell(int row, int col) { return row * kColumns + col; }
  static int offset(int row, int col) { return row * kRowBytes + col * 2; }

  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  std::uint8_t cursor_start() const { return cursor_start_; }
  std::uint8_t cursor_end() const { return cursor_end_; }
  bool cursor_visible() const { return (cursor_start_ & 0x20) == 0; }

  std::uint64_t version() const { return version_; }
  void touch() { ++version_; }
  // How many cell services (02h, 08h, 09h) have been called: BIOS access shows here, direct
  // access does not.
  std::uint64_t bios_cell_calls() const { return bios_cell_calls_; }

 private:
  int mode_ = 3;
  std::array<std::uint8_t, kPageBytes> page_{};
  std::array<std::uint8_t, kPageBytes> scratch_{};
  std::array<std::uint16_t, kRows * kColumns> pages_{};
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  std::uint8_t cursor_start_ = 6;
  std::uint8_t cursor_end_ = 7;
  std::uint64_t version_ = 0;
  mutable std::uint64_t bios_cell_calls_ = 0;
};

}  // namespace qv
