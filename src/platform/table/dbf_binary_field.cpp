// dbf_binary_field.cpp: reading and writing the I, Y, B and T fields.
#include "dbf_binary_field.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fault.h"

namespace qv {
namespace {

// Turns the little-endian bytes of binary fields into Values or display text, and Values back into
// bytes. Reading gathers the bytes with get_le into one unsigned 64-bit integer, which the field's
// type letter then tells how to reinterpret; writing checks the range first and ends in put_le.
// Date-times have their own pair, datetime_text and datetime_bytes, which the general decode and
// encode functions call for type T. No state is kept between calls.
std::uint64_t get_le(std::string_view b) {
  std::uint64_t v = 0;
  // Goes from the last byte down so that the first ends up lowest: bytes 02 01 give 1 * 256 + 2 =
  // 258.
  for (std::size_t i = b.size(); i-- > 0;) v = v << 8 | static_cast<unsigned char>(b[i]);
  return v;
}

std::string put_le(std::uint64_t v, std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

constexpr std::int64_t kMsPerDay = 86400000;

[[noreturn]] void no_fit(const FieldInfo& f, const std::string& shown, const std::string& file) {
  throw Fault(file + ": " + shown + " does not fit field " + f.name + " " + f.type);
}

std::string shown_number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// Digits at text[at..at+n), as a number; -1 when any is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t n) {
  // Text that ends too early gives -1 as well, so no read goes past its end.
  if (at + n > text.size()) return -1;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

}  // namespace

std::string datetime_text(std::string_view bytes) {
  const std::uint64_t raw = get_le(bytes);
  // The low half is the day, the high half the milliseconds. A day with its top bit set turns
  // negative here and so reads as blanks.
  const auto day = static_cast<std::int32_t>(raw & 0xFFFFFFFFU);
  const auto ms = static_cast<std::int64_t>(raw >> 32);
  const Ymd ymd = day > 0 ? Date::from_day_number(day).ymd() : Ymd{};
  // A time of a full day or more blanks the whole value, even when the day is good: 86399999 still
  // reads as 23:59:59, 86400000 does not.
  if (ymd.year <= 0 || ms < 0 || ms >= kMsPerDay) return std::string(kDateTimeWidth, ' ');
  const std::int64_t s = ms / 1000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", ymd.year, ymd.month, ymd.day,
                static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                static_cast<int>(s % 60));
  return buf;
}

std::optional<std::string> datetime_bytes(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // Blank text becomes eight zero bytes, which datetime_text shows as 19 blanks, so an empty
  // date-time survives the round trip.
  if (text.empty()) return std::string(8, '\0');
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const Date d = Date::from_ymd(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
  if (d.empty()) return std::nullopt;
  int hour = 0, minute = 0, second = 0;
  if (text.size() > 10) {
    // Only lengths 16 and 19 pass, which is what makes the reads of text[13] and, for 19, text[16]
    // valid below.
    if ((text[10] != 'T' && text[10] != ' ') || (text.size() != 16 && text.size() != 19))
      return std::nullopt;
    hour = digits(text, 11, 2);
    minute = text[13] == ':' ? digits(text, 14, 2) : -1;
    second = text.size() == 19 ? (text[16] == ':' ? digits(text, 17, 2) : -1) : 0;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
      return std::nullopt;
  }
  // At most 86399 seconds, so 86399000 ms: below kMsPerDay, and datetime_text accepts it again.
  const std::int64_t ms = ((hour * 60 + minute) * 60 + second) * std::int64_t{1000};
  return put_le(static_cast<std::uint32_t>(d.day_number()), 4) +
         put_le(static_cast<std::uint64_t>(ms), 4);
}

std::string binary_field_text(const FieldInfo& f, std::string_view bytes) {
  if (f.type == '0') {  // the null flags: their bits in hex, first byte first
    std::string hex;
    for (const char c : bytes) {
      char two[4];
      std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(c));
      hex += two;
    }
    return hex;
  }
  const Value v = decode_binary_field(f, bytes);
  if (f.type == 'T' || !v.is_number()) return v.text();
  char buf[64];
  if (f.type == 'I') {
    std::snprintf(buf, sizeof buf, "%.0f", v.number());
  } else if (f.type == 'Y') {  // from the integer, every digit exact
    const auto raw = static_cast<std::int64_t>(get_le(bytes));
    // Negated as unsigned because the lowest 64-bit value has no positive signed counterpart.
    const std::uint64_t mag =
        raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    // The sign is printed apart from the digits, since a raw -5 has a whole part of 0 and would
    // lose it: it comes out as -0.0005.
    std::snprintf(buf, sizeof buf, "%s%llu.%04llu", raw < 0 ? "-" : "",
                  static_cast<unsigned long long>(mag / 10000),
                  static_cast<unsigned long long>(mag % 10000));
  } else {  // the fewest digits that read back as the same double, without an exponent
    const double x = v.number(), mag = std::fabs(x);  // where the number allows
    const bool fixed = mag == 0 || (mag >= 1e-6 && mag < 1e15);
    // Tries one more digit each time until the text reads back equal: 0.1 fails as "0" and stops
    // at "0.1". The exponent form starts at 1, as %g treats a precision of 0 as 1.
    for (int digits = fixed ? 0 : 1; digits <= 17; ++digits) {
      std::snprintf(buf, sizeof buf, fixed ? "%.*f" : "%.*g", digits, x);
      if (std::strtod(buf, nullptr) == x) break;
    }
  }
  return buf;
}

Value decode_binary_field(const FieldInfo& f, std::string_view bytes) {
  const FieldInfo shape = value_shape(f);
  switch (f.type) {
    case 'I': {
      // Narrowed to 32 bits before the sign is applied; get_le fills the upper half with zeros, so
      // FE FF FF FF would otherwise read as 4294967294, not -2.
      const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(get_le(bytes)));
      return Value::number(v, shape.width, 0);
    }
    case 'Y': {
      const auto v = static_cast<std::int64_t>(get_le(bytes));
      // A double holds whole numbers exactly only up to 2^53, so large amounts may round here;
      // binary_field_text prints from the raw integer for that reason.
      return Value::number(static_cast<double>(v) / 10000.0, shape.width, 4);
    }
    case 'B': {
      double v = 0;
      const std::uint64_t raw = get_le(bytes);
      std::memcpy(&v, &raw, sizeof v);
      return Value::number(std::isfinite(v) ? v : 0.0, shape.width, shape.decimals);
    }
    case 'T': return Value::character(datetime_text(bytes));
  }
  return Value::character(std::string(bytes));
}

std::optional<std::string> encode_binary_field(const FieldInfo& f, const Value& v,
                                               const std::string& file) {
  if (f.type == 'T') {
    // A date is stored as its day at midnight, the time half being zero.
    if (v.is_date())
      return v.date_value().empty()
                 ? std::string(8, '\0')
                 : put_le(static_cast<std::uint32_t>(v.date_value().day_number()), 4) +
                       std::string(4, '\0');
    if (!v.is_text()) return std::nullopt;
    auto bytes = datetime_bytes(v.text());
    if (!bytes)
      throw Fault(FaultKind::Type, file + ": \"" + v.text() + "\" is not a date-time for field " +
                                       f.name + " (YYYY-MM-DD HH:MM:SS)");
    return bytes;
  }
  if (!v.is_number()) return std::nullopt;
  const double x = v.number();
  if (!std::isfinite(x)) no_fit(f, shown_number(x), file);
  switch (f.type) {
    case 'I':
      if (x != std::floor(x) || x < -2147483648.0 || x > 2147483647.0)
        no_fit(f, shown_number(x), file);
      return put_le(static_cast<std::uint32_t>(static_cast<std::int32_t>(x)), 4);
    case 'Y': {
      // Rounds to the nearest ten-thousandth: -12.34567 becomes -123457. The limit on the next
      // line lies just under the 64-bit maximum, so the cast after it cannot overflow.
      const double scaled = std::round(x * 10000.0);
      if (std::fabs(scaled) >= 9.2e18) no_fit(f, shown_number(x), file);
      return put_le(static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled)), 8);
    }
    case 'B': {
      std::uint64_t raw = 0;
      std::memcpy(&raw, &x, sizeof raw);
      return put_le(raw, 8);
    }
  }
  throw Fault(file + ": field " + f.name + " cannot be written directly");
}

}  // namespace qv
