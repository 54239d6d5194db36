// screen_code_page.h: a table's code page on the screen: the letter of each of its bytes,
// and the byte of a typed letter.
//
// A table's character and memo bytes are in the code page its driver byte names
// (code_page.h). The screen draws them as they are, each cell in the table's page
// (video_adapter.h, cell_glyph.h). Every code page of the driver table holds one character
// in one byte, so the map has 256 entries, worked out once per code page through iconv
// (CodePage), never written by hand.
// Invariants:
//  1. letter(b) is the Unicode character of byte b in the table's code page (0 where the
//     page has none); byte_of(letter(b)) == b for every byte with a letter, and byte_of
//     gives nothing for 0 or a character the page cannot hold.
//  2. of() hands out one object per code page for the life of the program.
#pragma once

#include <array>
#include <optional>

namespace qv {

class ScreenCodePage {
 public:
  static constexpr int kScreen = 437;
  static constexpr unsigned char kStandIn = 0xFE;  // 437's small square: a byte of no letter

  // The letters of `code_page`; a Fault when iconv does not know it.
  static const ScreenCodePage& of(int code_page);

  int code_page() const { return code_page_; }

  char32_t letter(unsigned char table_byte) const { return letters_[table_byte]; }
  std::optional<unsigned char> byte_of(char32_t letter) const;

 private:
  explicit ScreenCodePage(int code_page);

  int code_page_;
  std::array<char32_t, 256> letters_{};
};

}  // namespace qv
