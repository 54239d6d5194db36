// ntx_numeric_key.h: numbers as index keys that sort in byte order like the numbers.
//
// A key of width w with d decimals:
//   zero and positive:  the number rounded to d places, zero-padded to w characters
//                       ("0000012.50" for 12.5 in 10,2);
//   negative:           '-' and then the magnitude zero-padded to w - 1 characters with
//                       every digit replaced by 9 minus it ("-999987.49" for -12.5), so a
//                       larger magnitude gives a smaller key and every negative key sorts
//                       before "0...".
// A number too large for the width takes the greatest key of its sign (all nines, or '-'
// and all zeros), which keeps the order. The point keeps its place, so keys of one width
// and decimals line up.
// Invariants:
//  1. numeric_key returns exactly `width` characters.
//  2. For a <= b (after rounding to d places, within the width), numeric_key(a) <= numeric_key(b)
//     in byte order, with equality only for equal rounded numbers.
//  3. numeric_key_value(numeric_key(x)) is x rounded to d places, for x within the width.
#pragma once

#include <string>
#include <string_view>

namespace qv {

std::string numeric_key(double value, int width, int decimals);
double numeric_key_value(std::string_view key);

}  // namespace qv
