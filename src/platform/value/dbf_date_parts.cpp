// dbf_date_parts.cpp: the parts of a date field's bytes.
#include "dbf_date_parts.h"

#include <cstdint>
#include <cstring>

namespace qv {
namespace {

constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ULL;
constexpr std::uint64_t kThrees = 0x3030303030303030ULL;
constexpr std::uint64_t kSixes = 0x0606060606060606ULL;

// All eight bytes are '0'..'9': each high nibble is 3 and each low nibble stays below 10
// (adding 6 carries into the high nibble only from 10 up).
bool eight_digits(std::uint64_t x) {
  return (x & kHighNibbles) == kThrees && ((x + kSixes) & kHighNibbles) == kThrees;
}

}  // namespace

Ymd dbf_date_parts(std::string_view b) {
  if (b.size() != 8) return {};
  std::uint64_t x;
  std::memcpy(&x, b.data(), 8);
  if (!eight_digits(x)) return {};
  auto digit = [&b](int i) { return b[static_cast<std::size_t>(i)] - '0'; };
  const int year = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
  const int month = digit(4) * 10 + digit(5);
  const int day = digit(6) * 10 + digit(7);
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return {};
  return {year, month, day};
}

}  // namespace qv
