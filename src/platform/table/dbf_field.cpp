// dbf_field.cpp: decoding and encoding the field types C N D L.
#include "dbf_field.h"

#include <cstdint>
#include <cstdio>

#include "fault.h"
#include "number_format.h"

namespace qv {
namespace {

[[noreturn]] void mismatch(const FieldInfo& f, const Value& v, const std::string& file) {
  throw Fault(file + ": type mismatch: field " + f.name + " is " + std::string(1, f.type) +
              ", the value is " + std::string(1, v.type_letter()));
}

std::string plain_number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// The common form "[blanks][-]digits[.digits][blanks]" whose digits make an integer of at
// most 2^53, read exactly: that integer and the power of ten are exact doubles, so one
// correctly rounded division gives the same result as strtod. Anything else is left to
// parse_number.
bool fast_number(std::string_view s, double* out) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = s.data();
  const char* const end = p + s.size();
  while (p < end && *p == ' ') ++p;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;
  const char* const digits = p;
  while (p < end && static_cast<unsigned>(*p - '0') < 10u)
    mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
  std::ptrdiff_t count = p - digits, fraction = 0;
  if (p < end && *p == '.') {
    const char* const first = ++p;
    while (p < end && static_cast<unsigned>(*p - '0') < 10u)
      mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
    fraction = p - first;
    count += fraction;
  }
  while (p < end && *p == ' ') ++p;
  // 19 digits cannot overflow 64 bits; past 2^53 the integer is no longer exact.
  if (count == 0 || p != end || count > 19 || fraction > 22 || mantissa > (1ULL << 53))
    return false;
  double v = static_cast<double>(mantissa);
  if (fraction) v /= kPow10[fraction];
  *out = negative && mantissa != 0 ? -v : v;
  return true;
}

}  // namespace

double decode_number(std::string_view bytes) {
  double v = 0;
  if (fast_number(bytes, &v)) return v;
  const ParsedNumber p = parse_number(bytes);
  return p.ok ? p.value : 0;
}

Value decode_field(const FieldInfo& f, std::string_view bytes) {
  switch (f.type) {
    case 'C': return Value::character(std::string(bytes));
    case 'N': return Value::number(decode_number(bytes), f.width, f.decimals);
    case 'D': return Value::date(Date::from_dbf(bytes));
    case 'L': {
      const char c = bytes.empty() ? ' ' : bytes[0];
      return Value::logical(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
  }
  return Value();
}

std::string encode_field(const FieldInfo& f, const Value& v, const std::string& file) {
  switch (f.type) {
    case 'C': {
      if (!v.is_text()) mismatch(f, v, file);
      std::string s = v.text().substr(0, static_cast<std::size_t>(f.width));
      s.resize(static_cast<std::size_t>(f.width), ' ');
      return s;
    }
    case 'N': {
      if (!v.is_number()) mismatch(f, v, file);
      auto text = fit_number(v.number(), f.width, f.decimals);
      if (!text)
        throw Fault(file + ": " + plain_number(v.number()) + " does not fit field " + f.name +
                    " N(" + std::to_string(f.width) + "," + std::to_string(f.decimals) + ")");
      return *text;
    }
    case 'D':
      if (!v.is_date()) mismatch(f, v, file);
      return v.date_value().to_dbf();
    case 'L':
      if (!v.is_logical()) mismatch(f, v, file);
      return v.logical_value() ? "T" : "F";
  }
  throw Fault(file + ": field " + f.name + " cannot be written directly");
}

std::uint32_t memo_block_of(std::string_view bytes, const std::string& file) {
  std::uint64_t n = 0;
  bool any = false;
  for (char c : bytes) {
    if (c == ' ' || c == '\0') {
      if (any) break;
      continue;
    }
    if (c < '0' || c > '9')
      throw Fault(file + ": damaged table: memo field holds \"" + std::string(bytes) + "\"");
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > 0xFFFFFFFFULL) throw Fault(file + ": damaged table: memo block number too large");
    any = true;
  }
  return static_cast<std::uint32_t>(n);
}

std::string memo_field_bytes(std::uint32_t block) {
  if (block == 0) return std::string(10, ' ');
  std::string digits = std::to_string(block);
  return std::string(10 - digits.size(), ' ') + digits;
}

}  // namespace qv
