// dbf_field.cpp: decoding and encoding the field types C N D L.
#include "dbf_field.h"

#include <cstdio>

#include "escaped_text.h"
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

}  // namespace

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
      throw Fault(file + ": damaged table: memo field holds \"" + escaped_bytes(bytes) + "\"");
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
