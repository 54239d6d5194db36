// entry_picture.h: entry pictures, parsed into one slot per edit position.
//
// A picture is an optional function part ("@S30": show the value through a window of 30
// columns that scrolls sideways; "@!": upper-case every letter), then, after a blank, an
// optional template of one character per position:
//
//   | Template char | Takes                                                   |
//   |---------------|---------------------------------------------------------|
//   | 9             | a digit (and a sign, in a number)                        |
//   | #             | a digit, a blank or a sign                               |
//   | X             | any character                                            |
//   | A             | a letter                                                 |
//   | N             | a letter or a digit                                      |
//   | !             | any character, letters upper-cased                       |
//   | L             | T, F, Y or N (upper-cased)                                |
//   | Y             | Y or N (upper-cased)                                      |
//   | anything else | nothing: a fixed character shown as it stands ("." "," "/") |
//
// Invariants:
//  1. parse never fails: an unknown function letter is ignored, an unknown template
//     character is a fixed one.
//  2. scroll_width is 0 unless "@S" gave a positive number.
#pragma once

#include <string>
#include <string_view>

namespace qv {

struct EntryPicture {
  int scroll_width = 0;  // "@S n": window width, 0 for none
  bool upper = false;  // "@!": letters upper-cased
  std::string mask;  // the template; empty when the picture has none

  static EntryPicture parse(std::string_view picture);
};

// True when `mask_char` is an edit position (not a fixed character) of a template.
bool is_edit_slot(char mask_char);

}  // namespace qv
