// ntx_numeric_key.cpp: the ordered text form of numeric keys.
#include "ntx_numeric_key.h"

#include <cmath>
#include <cstdio>

#include "number_format.h"

namespace qv {
namespace {

// Writes numbers as fixed-width text whose byte order is their numeric order, and reads them back.
// numeric_key rounds first and takes the sign from the result, then complements the digits of a
// negative magnitude; numeric_key_value complements them again, which restores them.
char complement(char c) { return c >= '0' && c <= '9' ? static_cast<char>('9' - (c - '0')) : c; }

// The magnitude in exactly `width` characters, zero-padded; all nines when it does not fit.
std::string magnitude(double m, int width, int decimals) {
  if (width <= 0) return {};
  char buf[400];
  const int n =
      std::isfinite(m) ? std::snprintf(buf, sizeof buf, "%0*.*f", width, decimals, m) : -1;
  // The format pads to width, so a greater length means the number does not fit.
  if (n >= 0 && n <= width) return std::string(buf, static_cast<std::size_t>(n));
  std::string nines(static_cast<std::size_t>(width), '9');
  // For width 6 and one decimal the point goes to index 4, giving "9999.9".
  if (decimals > 0 && decimals < width) nines[static_cast<std::size_t>(width - decimals - 1)] = '.';
  return nines;
}

}  // namespace

std::string numeric_key(double value, int width, int decimals) {
  if (width <= 0) return {};
  if (decimals < 0) decimals = 0;
  if (std::isnan(value)) value = 0;
  const double r = round_half_away(value, decimals);
  // Negative zero and values that round to it come here too, and fabs drops their sign, so zero
  // has a single key.
  if (!(r < 0)) return magnitude(std::fabs(r), width, decimals);
  std::string key = "-" + magnitude(-r, width - 1, decimals);
  for (std::size_t i = 1; i < key.size(); ++i) key[i] = complement(key[i]);
  return key;
}

double numeric_key_value(std::string_view key) {
  if (key.empty()) return 0;
  std::string text(key);
  const bool negative = text[0] == '-';
  if (negative) {
    text.erase(0, 1);
    for (char& c : text) c = complement(c);
  }
  const double m = parse_number(text).value;
  return negative ? -m : m;
}

}  // namespace qv
