// record_counts.cpp: count pictures of nines with thousands commas.
#include "record_counts.h"

#include <algorithm>

#include "picture.h"
#include "value.h"

namespace qv {

std::string count_picture(std::uint64_t largest) {
  const std::size_t digits = std::max<std::size_t>(6, std::to_string(largest).size());
  std::string out;
  for (std::size_t i = 0; i < digits; ++i) {
    if (i > 0 && i % 3 == 0) out.insert(out.begin(), ',');
    out.insert(out.begin(), '9');
  }
  return out;
}

std::string with_commas(std::uint64_t n) {
  const std::string text =
      format_with_picture(Value::number(static_cast<double>(n)), count_picture(n));
  return text.substr(text.find_first_not_of(' '));
}

}  // namespace qv
