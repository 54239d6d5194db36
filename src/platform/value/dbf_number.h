// dbf_number.h: the one reader of a numeric field's bytes.
//
// A numeric field holds its number as right-aligned text. Nearly every field written by any
// program has the plain form "[blanks][-]digits[.digits][blanks]"; exact_number reads that
// form in place, without strtod, and everything that reads a numeric field (the field code,
// the flat condition program, the test contexts) goes through it.
// Invariants:
//  1. exact_number succeeds only on the plain form with at least one digit, at most 19
//     digits and an integer of at most 2^53 (the digits with the point taken out). That
//     integer and the power of ten are exact doubles, so the one correctly rounded division
//     gives exactly what strtod gives for the same text.
//  2. decode_number(b) is exact_number's result where it succeeds and parse_number's value
//     otherwise (0 for blanks or garbage): the same double for the same bytes, everywhere.
//  3. "-0" and "-0.00" read as +0.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qv {

inline bool exact_number(const char* p, const char* end, double& out) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                      1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
  // The leading blanks eight at a time (the first byte read is the word's lowest one).
  while (std::endian::native == std::endian::little && end - p >= 8) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    const std::uint64_t other = x ^ 0x2020202020202020ULL;  // nonzero bytes: not a blank
    if (other == 0) {
      p += 8;
      continue;
    }
    p += std::countr_zero(other) / 8;  // the first byte that is not a blank
    break;
  }
  while (p < end && *p == ' ') ++p;
  const bool minus = p < end && *p == '-';
  p += minus;
  std::uint64_t mantissa = 0;
  int digits = 0, fraction = 0;
  bool point = false;
  for (; p < end; ++p) {
    const unsigned d = static_cast<unsigned>(*p - '0');
    if (d < 10u) {
      mantissa = mantissa * 10 + d;  // past 19 digits it may wrap: refused below
      ++digits;
      fraction += point;
    } else if (*p == '.' && !point) {
      point = true;
    } else if (*p == ' ') {  // blanks after the number, and nothing else
      while (++p < end)
        if (*p != ' ') return false;
      break;
    } else {
      return false;
    }
  }
  if (digits == 0 || digits > 19 || mantissa > (1ULL << 53)) return false;
  const double v = static_cast<double>(mantissa) / kPow10[fraction];
  out = (minus ? -v : v) + 0.0;  // -0 becomes +0
  return true;
}

double decode_number(std::string_view bytes);

}  // namespace qv
