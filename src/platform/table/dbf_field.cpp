// dbf_field.cpp: decoding and encoding the field types C N F D L, and through
// dbf_binary_field.h I Y B T.
#include "dbf_field.h"

#include <cstdio>

#include "byte_order.h"
#include "dbf_binary_field.h"
#include "dbf_date_parts.h"
#include "escaped_text.h"
#include "fault.h"
#include "number_format.h"

namespace qv {
namespace {

// Turns the raw bytes of one field into a Value and back, choosing by the field's type letter.
// decode_field and encode_field are the two directions; both hand I Y B T to the binary functions.
// stored_as_written answers whether that round trip would give the same bytes, without making a
// Value for text, numbers, dates or logicals. Memo fields have a pair of their own, which deals in
// block numbers only, not in memo text. No state is kept between calls.
[[noreturn]] void mismatch(const FieldInfo& f, const Value& v, const std::string& file) {
  throw Fault(FaultKind::Type, file + ": type mismatch: field " + f.name + " is " +
                                   std::string(1, f.type) + ", the value is " +
                                   std::string(1, v.type_letter()));
}

// Used for the error text alone: at most 15 significant digits, so 0.1 shows as 0.1 and not with
// the tail of its binary form.
std::string plain_number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

}  // namespace

Value decode_field(const FieldInfo& f, std::string_view bytes) {
  switch (f.type) {
    case 'C': return Value::character(std::string(bytes));
    case 'N':
    case 'F': return Value::number(decode_number(bytes), f.width, f.decimals);
    case 'D': return Value::date(Date::from_dbf(bytes));
    case 'L': {
      // An empty view counts as a blank, so bytes[0] is never read from nothing.
      const char c = bytes.empty() ? ' ' : bytes[0];
      return Value::logical(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
  }
  return decode_binary_field(f, bytes);  // I Y B T; a type of its own as its bytes
}

std::string encode_field(const FieldInfo& f, const Value& v, const std::string& file) {
  switch (f.type) {
    case 'C': {
      if (!v.is_text()) mismatch(f, v, file);
      // Cut first, then padded, so the result is f.width bytes either way: in a C(5), "ab" becomes
      // "ab" and three blanks, "abcdefg" becomes "abcde".
      std::string s = v.text().substr(0, static_cast<std::size_t>(f.width));
      s.resize(static_cast<std::size_t>(f.width), ' ');
      return s;
    }
    case 'N':
    case 'F': {
      if (!v.is_number()) mismatch(f, v, file);
      auto text = fit_number(v.number(), f.width, f.decimals);
      if (!text)
        throw Fault(file + ": " + plain_number(v.number()) + " does not fit field " + f.name + " " +
                    f.type + "(" + std::to_string(f.width) + "," + std::to_string(f.decimals) +
                    ")");
      return *text;
    }
    case 'D':
      if (!v.is_date()) mismatch(f, v, file);
      return v.date_value().to_dbf();
    case 'L':
      if (!v.is_logical()) mismatch(f, v, file);
      return v.logical_value() ? "T" : "F";
    case 'I':
    case 'Y':
    case 'B':
    case 'T': {
      auto bytes = encode_binary_field(f, v, file);
      // An empty result here is reported as a mismatch of types.
      if (!bytes) mismatch(f, v, file);
      return *bytes;
    }
  }
  // An M field ends here too, so a caller must deal with memos first, as DbfTable::replace does
  // through memo_field_bytes.
  throw Fault(file + ": field " + f.name + " cannot be written directly");
}

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

constexpr int kBinaryMemoWidth = 4;  // a Visual FoxPro memo field

// "[blanks][-]digits[.decimals]" filling the width, as fit_number writes it: one leading
// zero only before the point, no negative zero, and at most 13 digits (with more, the nudge
// of round_half_away can move the last digit, so the value is written otherwise).
bool number_as_written(std::string_view b, int decimals) {
  const char* p = b.data();
  const char* const end = p + b.size();
  while (p < end && *p == ' ') ++p;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  const char* const whole = p;
  // The place where the point must stand, counted from the right: with 2 decimals, "   12.50" has
  // it three bytes before the end.
  const char* const point = end - (decimals > 0 ? decimals + 1 : 0);
  // At least one digit must stand before the point, so ".50" and an all-blank field are refused;
  // "0.50" passes, "012.50" does not.
  if (point <= whole || (point - whole > 1 && *whole == '0')) return false;
  if (end - whole - (decimals > 0 ? 1 : 0) > 13) return false;
  if (decimals > 0 && *point != '.') return false;
  int nonzero = 0;
  for (const char* q = whole; q < end; ++q) {
    if (q == point) continue;
    if (!digit(*q)) return false;
    // Stays 0 only if every digit is 0, which lets the last line refuse "-0.00".
    nonzero |= *q - '0';
  }
  return nonzero != 0 || !negative;
}

}  // namespace

bool stored_as_written(const FieldInfo& f, std::string_view bytes) {
  switch (f.type) {
    case 'C': return true;
    case 'N':
    // Decimals below the width keep the computed point inside a field of f.width bytes.
    case 'F': return f.decimals < f.width && number_as_written(bytes, f.decimals);
    case 'D': {
      if (bytes.size() != 8) return false;
      return dbf_date_parts(bytes).year != 0 || bytes == "        ";
    }
    case 'L': return bytes.size() == 1 && (bytes[0] == 'T' || bytes[0] == 'F');
    case 'I':
    case 'Y':
    case 'B':
    case 'T': {  // the bytes the value read from them is written as
      const auto again = encode_binary_field(f, decode_binary_field(f, bytes), "");
      return again && *again == bytes;
    }
  }
  return false;
}

std::uint32_t memo_block_of(std::string_view bytes, const std::string& file) {
  // The width alone selects the binary form. Four blanks would read as 0x20202020, block
  // 538976288, so they are caught before the conversion.
  if (bytes.size() == std::size_t{kBinaryMemoWidth})
    return bytes == "    " ? 0 : get_le32(reinterpret_cast<const unsigned char*>(bytes.data()));
  std::uint64_t n = 0;
  bool any = false;
  for (char c : bytes) {
    // Blanks and NULs before the digits are skipped, and the first one after them ends the number:
    // "  12  " gives 12.
    if (c == ' ' || c == '\0') {
      if (any) break;
      continue;
    }
    if (c < '0' || c > '9')
      throw Fault(FaultKind::Damaged,
                  file + ": damaged table: memo field holds \"" + escaped_bytes(bytes) + "\"");
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after every digit, so n is below 2^32 before the next multiplication and the 64-bit
    // sum cannot overflow.
    if (n > 0xFFFFFFFFULL)
      throw Fault(FaultKind::Damaged, file + ": damaged table: memo block number too large");
    any = true;
  }
  return static_cast<std::uint32_t>(n);
}

std::string memo_field_bytes(std::uint32_t block, int width) {
  if (width == kBinaryMemoWidth) {
    std::string bytes(std::size_t{kBinaryMemoWidth}, '\0');
    put_le32(bytes.data(), block);
    return bytes;
  }
  const auto w = static_cast<std::size_t>(width);
  // Block 0 is all blanks here, but four zero bytes in the binary form above; memo_block_of reads
  // both as no memo.
  if (block == 0) return std::string(w, ' ');
  std::string digits = std::to_string(block);
  if (digits.size() > w)
    throw Fault("memo block " + digits + " does not fit a field of " + std::to_string(width));
  return std::string(w - digits.size(), ' ') + digits;
}

}  // namespace qv
