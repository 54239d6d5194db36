// picture.cpp: display of values through pictures.
#include "picture.h"

#include <cmath>
#include <cstdio>

#include "number_format.h"

namespace qv {

namespace {

// Changes only the ASCII letters a to z; other bytes, accented letters of a code page included,
// stay as they are.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_digit_mark(char c) { return c == '9' || c == '#' || c == '*' || c == '$'; }

// Only character positions use up a byte of the text; literals are inserted between them. Thus
// "abcdef" through "XX-XX" gives "ab-cd": the surplus is dropped, and a text that is too short is
// filled with blanks.
std::string text_through_mask(const std::string& text, const Picture& p) {
  std::string out;
  out.reserve(p.mask.size());
  std::size_t next = 0;
  for (char m : p.mask) {
    if (!is_mask_position(m, ValueType::Character)) {
      out += m;
      continue;
    }
    char c = next < text.size() ? text[next] : ' ';
    ++next;
    if (m == '!' || p.has('!')) c = upper(c);
    out += c;
  }
  return out;
}

// Fills the digit positions of the mask from the right with the digits of the rounded
// number; commas and the fill follow the digits, as a printed cheque would.
std::string number_through_mask(double v, const Picture& p) {
  const std::string& mask = p.mask;
  const auto point = mask.find('.');
  int decimals = 0;
  // The digit marks after the first point set the rounding: "9.99" has two, so 2.675 becomes 2.68.
  if (point != std::string::npos)
    for (std::size_t i = point + 1; i < mask.size(); ++i)
      if (is_digit_mark(mask[i])) ++decimals;
  // The sign is taken after rounding, so -0.004 at two decimals counts as zero and shows no minus.
  const bool negative = round_half_away(v, decimals) < 0;
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(round_half_away(v, decimals)));
  std::string digits = buf;
  std::string int_part = digits.substr(0, digits.find('.'));
  std::string frac_part = decimals > 0 ? digits.substr(digits.find('.') + 1) : "";
  // The minus uses up a digit position like any digit: -123456 needs seven, and "999,999" has only
  // six.
  if (negative) int_part.insert(int_part.begin(), '-');

  std::string out = mask;
  const std::size_t int_end = point == std::string::npos ? mask.size() : point;
  int positions = 0;
  for (std::size_t i = 0; i < int_end; ++i)
    if (is_digit_mark(mask[i])) ++positions;
  // On overflow the digit marks, commas and points turn into asterisks, while other literals such
  // as "Rec " remain readable.
  if (static_cast<int>(int_part.size()) > positions) {
    for (char& c : out)
      if (is_digit_mark(c) || c == ',' || c == '.') c = '*';
    return out;
  }
  // Integer part, right to left; a comma shows only between digits.
  const char lead_fill = (mask[0] == '*' || mask[0] == '$') ? mask[0] : ' ';
  // k is the next character of int_part to place, going leftwards, and drops to -1 when all are
  // used. For 1234 in "999,999" the right group takes 4, 3 and 2; k is then 0, so the comma shows,
  // 1 follows it, and two positions are left to fill.
  int k = static_cast<int>(int_part.size()) - 1;
  for (int i = static_cast<int>(int_end) - 1; i >= 0; --i) {
    const char m = mask[i];
    if (is_digit_mark(m)) {
      out[i] = k >= 0 ? int_part[k--] : (m == '*' || m == '$' ? m : ' ');
    } else if (m == ',') {
      // For 5 in "***,**9" no digit is left at the comma, so it takes the fill of the mask's first
      // character and the result is "******5".
      out[i] = k >= 0 && int_part[k] != '-' ? ',' : lead_fill;
    }
  }
  // Decimals, left to right.
  std::size_t d = 0;
  // frac_part holds one digit for each mark here, because decimals was counted from the same
  // marks; literals between them keep the text copied from the mask.
  for (std::size_t i = int_end + 1; i < mask.size() && point != std::string::npos; ++i)
    if (is_digit_mark(mask[i])) out[i] = d < frac_part.size() ? frac_part[d++] : '0';
  return out;
}

std::string trim_left(const std::string& s) {
  const auto at = s.find_first_not_of(' ');
  return at == std::string::npos ? std::string() : s.substr(at);
}

}  // namespace

// The same mark can differ by type: X is a literal in a number's template but a position in a
// text's. Types other than Numeric share the second list.
bool is_mask_position(char mark, ValueType type) {
  if (type == ValueType::Numeric) return is_digit_mark(mark);
  switch (mark) {
    case '9':
    case '#':
    case 'X':
    case 'A':
    case 'N':
    case 'L':
    case 'Y':
    case '!':
    case '*':
    case '$': return true;
    default: return false;
  }
}

// "@!z XX9" splits into functions "!Z" and mask "XX9". Only one blank is skipped, so further
// blanks belong to the mask; with no blank at all, everything after "@" is functions and the mask
// is empty.
Picture parse_picture(std::string_view text) {
  Picture p;
  if (!text.empty() && text[0] == '@') {
    std::size_t i = 1;
    for (; i < text.size() && text[i] != ' '; ++i) p.functions += upper(text[i]);
    if (i < text.size()) ++i;  // the blank that ends the functions
    p.mask = std::string(text.substr(i));
  } else {
    p.mask = std::string(text);
  }
  return p;
}

std::string format_with_picture(const Value& value, const Picture& p) {
  switch (value.type()) {
    case ValueType::Numeric: {
      const bool zero_blank = p.has('Z') && round_half_away(value.number(), value.decimals()) == 0;
      std::string out;
      if (!p.mask.empty()) {
        out = number_through_mask(value.number(), p);
      } else {
        out = value.display_text();
      }
      // The number is formatted even when it will be blanked, because the length of that text
      // decides how many blanks are returned.
      if (zero_blank) return std::string(out.size(), ' ');
      // The leading blanks move to the end, which keeps the length: 12 through "@B 9999" gives "12
      // ".
      if (p.has('B')) {
        std::string t = trim_left(out);
        return t + std::string(out.size() - t.size(), ' ');
      }
      return out;
    }
    case ValueType::Character:
    case ValueType::Memo: {
      if (!p.mask.empty()) return text_through_mask(value.text(), p);
      std::string out = value.text();
      if (p.has('!'))
        for (char& c : out) c = upper(c);
      return out;
    }
    case ValueType::Logical: {
      const bool yes_no = p.mask.find('Y') != std::string::npos || p.has('Y');
      if (yes_no) return value.logical_value() ? "Y" : "N";
      return value.display_text();
    }
    case ValueType::Date:
    case ValueType::Undefined: break;
  }
  // Dates and undefined values ignore the picture altogether.
  return value.display_text();
}

}  // namespace qv
