// record_counts.cpp: counts with thousands commas, as the picture "999,999" shows them.
#include "record_counts.h"

#include <algorithm>

namespace qv {

// Formats counts from their decimal digits: with_commas does the grouping, and count_width and
// count_text measure or pad its result, so a width taken from the largest total lines up the
// smaller counts.
std::string with_commas(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // The digits still to come decide the comma: 1234567 gets one before index 1 (6 left) and
    // index 4 (3 left).
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

int count_width(std::uint64_t largest) {
  return std::max(7, static_cast<int>(with_commas(largest).size()));
}

std::string count_text(std::uint64_t n, int width) {
  std::string text = with_commas(n);
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

}  // namespace qv
