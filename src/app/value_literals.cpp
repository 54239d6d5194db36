// value_literals.cpp: padding, ISO dates, number and logical literals, JSON and SQL quoting.
#include "value_literals.h"

#include "date.h"

namespace qv {
namespace {

// Only the space counts here: a tab or NUL beside a number stays in the text and fails the digit
// check later.
bool blank(char c) { return c == ' '; }

std::string_view strip(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// True for an empty text too. number_literal relies on this for "5." and ".5", where one side of
// the point is missing; other callers must check the length themselves.
bool all_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// The result is a view into `text`, so the caller's bytes must outlive it.
std::string_view trimmed_value(const FieldInfo& field, std::string_view text) {
  if (field.type == 'M') return text;
  if (field.type != 'C') return strip(text);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

std::optional<std::string> iso_date(std::string_view stored) {
  const std::string_view s = strip(stored);
  // Length and digits are checked first, so the date parser sees only eight digits; it then turns
  // down days such as 20250229, which come back as empty.
  if (s.size() != 8 || !all_digits(s) || Date::from_dbf(s).empty()) return std::nullopt;
  std::string iso(s.substr(0, 4));
  iso += '-';
  iso += s.substr(4, 2);
  iso += '-';
  iso += s.substr(6, 2);
  return iso;
}

std::optional<std::string> number_literal(std::string_view stored) {
  std::string_view s = strip(stored);
  std::string out;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    if (s[0] == '-') out = "-";
    s.remove_prefix(1);
  }
  const std::size_t point = s.find('.');
  // Without a point, find gives npos and substr takes the whole text, so "007" is all integer
  // part.
  std::string_view whole = s.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : s.substr(point + 1);
  // One side of the point may be missing but not both, which refuses a blank field, a lone sign
  // and ".". A second point stays in the fraction and fails as a non-digit.
  if ((whole.empty() && fraction.empty()) || !all_digits(whole) || !all_digits(fraction))
    return std::nullopt;
  while (whole.size() > 1 && whole[0] == '0') whole.remove_prefix(1);
  out += whole.empty() ? "0" : whole;
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  // A zero loses its minus sign: "-0.00" holds nothing but "-", "0" and ".", so it becomes "0.00",
  // while "-0.25" keeps the sign.
  if (out.find_first_not_of("-0.") == std::string::npos && out[0] == '-') out.erase(0, 1);
  return out;
}

std::optional<bool> logical_value(std::string_view stored) {
  const std::string_view s = strip(stored);
  if (s.size() != 1) return std::nullopt;
  switch (s[0]) {
    case 'T':
    case 't':
    case 'Y':
    case 'y': return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n': return false;
  }
  return std::nullopt;
}

void put_json_string(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : utf8) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the test for
    // control bytes below; unsigned, they are copied as they are.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      default: break;
    }
    if (u < 0x20 || u == 0x7F) {
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

void put_sql_string(std::string& out, std::string_view utf8) {
  out += '\'';
  // The last byte written, not read: a skipped NUL leaves it alone, so CR NUL LF is still split
  // between CR and LF.
  char last = '\0';
  for (const char c : utf8) {
    if (c == '\0') continue;
    if (c == '\n' && last == '\r') out += "' || '";  // the CR is not at a line's end
    if (c == '\'') out += '\'';
    out += c;
    last = c;
  }
  out += '\'';
}

std::string sql_identifier(std::string_view name) {
  std::string out = "\"";
  // Set only by a byte that is kept, so a name of nothing but NULs also becomes "_".
  bool any = false;
  for (const char c : name) {
    if (c == '\0') continue;
    if (c == '"') out += '"';
    out += c;
    any = true;
  }
  if (!any) out += '_';
  return out + "\"";
}

std::string sql_type(const FieldInfo& field) {
  switch (field.type) {
    case 'I': return "integer";
    case 'Y': return "numeric(19,4)";
    case 'B': return "double precision";
    case 'T': return "timestamp";
    case 'F':
    case 'N':
      if (field.decimals > 0)
        return "numeric(" + std::to_string(field.width) + "," + std::to_string(field.decimals) +
               ")";
      // Nine digits always fit a 32-bit integer and eighteen a 64-bit one; one digit more might
      // not.
      if (field.width <= 9) return "integer";
      if (field.width <= 18) return "bigint";
      return "numeric(" + std::to_string(field.width) + ")";
    case 'D': return "date";
    case 'L': return "boolean";
    default: return "text";
  }
}

}  // namespace qv
