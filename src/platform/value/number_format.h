// number_format.h: numbers as text the way dBase shows and stores them.
//
// Invariants:
//  1. format_number always returns exactly `width` characters: the number rounded half away
//     from zero to `decimals` places, right-aligned; when it does not fit, `width` asterisks.
//  2. fit_number returns the same text, or nothing when the number does not fit (a field write
//     refuses it instead of storing asterisks).
//  3. parse_number reads what other writers store: blanks around, a sign, digits, a point;
//     an all-blank or garbage field is 0 (and not `ok`).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

std::string format_number(double v, int width, int decimals);
std::optional<std::string> fit_number(double v, int width, int decimals);

struct ParsedNumber {
  double value = 0;
  bool ok = false;  // a well-formed number was found
  bool blank = false;  // the text was all blanks (an empty field)
};
ParsedNumber parse_number(std::string_view text);

// Rounds half away from zero to `decimals` places, with a correction for binary fractions
// such as 2.675 that lie a hair below the half.
double round_half_away(double v, int decimals);

}  // namespace qv
