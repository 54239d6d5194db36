// screen_code_page.h: a table's code page on the screen: its letters, and its text in 437.
//
// A table's character and memo bytes are in the code page its driver byte names
// (code_page.h). Every code page of the driver table holds one character in one byte, so
// each map here has 256 entries, worked out once per code page through iconv (CodePage),
// never written by hand.
//
// to_screen is for text shown in 437 cells (a notice's line); text drawn in cells of the
// table's code page (video_adapter.h) needs no conversion, only letter() and byte_of().
// Invariants:
//  1. to_screen keeps the length: byte i of the result shows byte i of the table text; a
//     byte whose character 437 lacks shows as kStandIn.
//  2. of() hands out one object per code page for the life of the program.
//  3. letter(b) is the Unicode character of byte b in the table's code page (0 where the
//     page has none); byte_of(letter(b)) == b for every byte with a letter, and byte_of
//     gives nothing for a character the page cannot hold. They are what a cell drawn in
//     the table's code page shows, and what a typed character becomes in it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

class ScreenCodePage {
 public:
  static constexpr int kScreen = 437;
  static constexpr unsigned char kStandIn = 0xFE;  // a small square

  // The conversion for a table in `code_page`; a Fault when iconv does not know it.
  static const ScreenCodePage& of(int code_page);

  int code_page() const { return code_page_; }
  bool identity() const { return code_page_ == kScreen; }

  char32_t letter(unsigned char table_byte) const { return letters_[table_byte]; }
  std::optional<unsigned char> byte_of(char32_t letter) const;

  std::string to_screen(std::string_view table_text) const;

 private:
  explicit ScreenCodePage(int code_page);

  int code_page_;
  std::array<unsigned char, 256> to_screen_{};
  std::array<char32_t, 256> letters_{};
};

}  // namespace qv
