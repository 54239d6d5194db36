// screen_texts.h: the fixed texts of the program's screens: the title logo and credits, the
// start-up and selection texts, and the two help boxes.
//
// Invariants:
//  1. Every text is code page 437 bytes, written as it stands (trailing blanks included).
//  2. Logo lines on rows 1 to 14 start at column 0 and are padded with blanks up to the
//     hanging letters at columns 52 to 79; rows 15 to 24 hold only the hanging letters, from
//     column 52. Only the box characters 218, 196, 191, 179, 192, 217 and blanks are used.
//  3. Credit lines fit between column 13 and the hanging letters (at most 39 characters).
#pragma once

#include <array>
#include <string_view>

namespace qv {

struct PlacedText {
  int row;
  int col;
  std::string_view text;
};

extern const std::array<PlacedText, 24> kLogo;
extern const std::array<std::string_view, 5> kCredits;  // rows 19 to 23, column 13
inline constexpr std::string_view kVersionLine =
    "Quorvel file editor for dBase III files  version 1.0";

extern const std::array<PlacedText, 17> kHelpLines;  // column 11
extern const std::array<PlacedText, 19> kCursorHelpLines;  // column 8

}  // namespace qv
