// screen_code_page.h: a table's text to and from the screen's code page, byte for byte.
//
// The screen holds code page 437 cells; a table's character and memo bytes are in the code
// page its driver byte names (code_page.h). Every code page of the driver table holds one
// character in one byte, so the conversion is two maps of 256 bytes, worked out once per
// code page through iconv (CodePage), never written by hand.
//
//   | Direction        | A character the other side cannot hold                          |
//   |------------------|-----------------------------------------------------------------|
//   | table -> screen  | drawn as kStandIn; showable() is false for its byte              |
//   | screen -> table  | no text (to_table gives nullopt and the offset of the character) |
// Invariants:
//  1. to_screen keeps the length: byte i of the result shows byte i of the table text.
//  2. to_table(to_screen(t), t) == t for every t: text the user has not edited goes back
//     as it was stored, stand-ins included.
//  3. In an edited text, the part before the first changed byte and the part after the
//     last one take the stored bytes; in the part between, each stand-in takes, in order,
//     the bytes that had no glyph in the stored text's changed part, so that moving text
//     (an insert or delete before it) keeps those bytes too. Any other screen byte is
//     converted, and one the table's code page cannot hold gives no text.
//  4. of() hands out one object per code page for the life of the program.
//  5. letter(b) is the Unicode character of byte b in the table's code page (0 where the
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
  bool showable(unsigned char table_byte) const { return showable_[table_byte]; }

  char32_t letter(unsigned char table_byte) const { return letters_[table_byte]; }
  std::optional<unsigned char> byte_of(char32_t letter) const;

  std::string to_screen(std::string_view table_text) const;
  // `screen`: the text as the user left it; `stored`: the table text it was shown from.
  std::optional<std::string> to_table(std::string_view screen, std::string_view stored,
                                      std::size_t* bad_at = nullptr) const;

 private:
  explicit ScreenCodePage(int code_page);

  int code_page_;
  std::array<unsigned char, 256> to_screen_{};
  std::array<bool, 256> showable_{};
  std::array<int, 256> to_table_{};  // -1: not in the table's code page
  std::array<char32_t, 256> letters_{};
};

}  // namespace qv
