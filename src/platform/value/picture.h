// picture.h: pictures, the templates through which values are shown ("999,999", "@!").
//
// A picture text is an optional function part, "@" and letters ended by a blank, followed by
// a template. Display uses them like this:
//
//   | Template mark | Numbers                                 | Texts                        |
//   |---------------|-----------------------------------------|------------------------------|
//   | 9 #           | a digit position (sign included)        | a character position         |
//   | .             | the decimal point                       | shown as it is               |
//   | ,             | a comma when a digit stands left of it, | shown as it is               |
//   |               | else the fill                           |                              |
//   | * $           | a digit position filled with * or $     | a character position         |
//   | X A N L Y     | shown as it is                          | a character position         |
//   | !             | shown as it is                          | a position, in upper case    |
//   | other         | shown as it is                          | shown as it is               |
//
//   | Function | Effect                                                   |
//   |----------|----------------------------------------------------------|
//   | @!       | texts in upper case                                      |
//   | @B       | numbers left-justified                                   |
//   | @Z       | zero shown as blanks                                     |
//
// Invariants:
//  1. With a template the display text has exactly the template's length; a number that does
//     not fit shows asterisks in every position of the template.
//  2. Without a template the value's default form is used (numbers in their width and
//     decimals, dates MM/DD/YY, logicals T or F), then the functions.
//  3. Parsing never fails: unknown function letters are kept in `functions` and ignored by
//     display (entry fields read their own letters from there).
#pragma once

#include <string>
#include <string_view>

#include "value.h"

namespace qv {

struct Picture {
  std::string functions;  // upper-case letters after "@", without the "@"
  std::string mask;  // the template
  bool has(char function) const { return functions.find(function) != std::string::npos; }
  bool empty() const { return functions.empty() && mask.empty(); }
};

Picture parse_picture(std::string_view text);

std::string format_with_picture(const Value& value, const Picture& picture);
inline std::string format_with_picture(const Value& value, std::string_view picture) {
  return format_with_picture(value, parse_picture(picture));
}

// A template position that takes a character of the value (not a literal).
bool is_mask_position(char mark, ValueType type);

}  // namespace qv
