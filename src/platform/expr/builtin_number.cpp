// builtin_number.cpp: the numeric functions and the conversions between numbers and texts.
//
// Widths follow dBase: STR of a number without a length uses the number's own width and
// decimals (ten places for a computed whole number, a field's width for a field), with a
// length and no decimals it shows none; a number that does not fit is shown as asterisks.
// Functions that can give fractions (SQRT, EXP, LOG) show at least two decimals.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "builtin_args.h"
#include "fault.h"
#include "number_format.h"

namespace qv {
namespace {

struct StrShape {
  int width;
  int decimals;
};

StrShape str_shape(const Args& a) {
  const Cell& n = a.number_cell(0);
  if (!a.present(1)) return {n.width, n.decimals};
  const long long width = a.count(1);
  if (width < 1 || width > 255) a.fail();
  const long long decimals = std::clamp(a.count_or(2, 0), 0LL, 15LL);
  return {static_cast<int>(width), static_cast<int>(decimals)};
}

void fractional(const Args& a, Cell& out, double r) {
  out.set_number(r, -1, std::max(2, a.number_cell(0).decimals));
}

}  // namespace

void fn_str(const Args& a, Cell& out) {
  const StrShape s = str_shape(a);
  out.set_text(format_number(a.number(0), s.width, s.decimals));
}

// STRZERO: STR with the leading blanks written as zeros, after a minus sign if any.
void fn_strzero(const Args& a, Cell& out) {
  const StrShape s = str_shape(a);
  std::string t = format_number(a.number(0), s.width, s.decimals);
  if (t.find('*') == std::string::npos) {
    const auto digits = t.find_first_not_of(' ');
    const bool minus = t[digits] == '-';
    for (std::size_t i = 0; i < digits; ++i) t[i] = '0';
    if (minus) {
      t[digits] = '0';
      t[0] = '-';
    }
  }
  out.set_text(t);
}

// VAL reads a leading number and ignores what follows it ("12abc" is 12; "abc" is 0). The
// result keeps the decimals written.
void fn_val(const Args& a, Cell& out) {
  const std::string_view s = a.text(0);
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::string digits;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    if (s[i] == '-') digits += '-';
    ++i;
  }
  int decimals = 0;
  bool point = false, any = false;
  for (; i < s.size() && digits.size() < 400; ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      digits += c;
      any = true;
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      digits += c;
      point = true;
    } else {
      break;
    }
  }
  double v = 0;
  if (any) {
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (r.ec != std::errc()) v = 0;
  }
  out.set_number(v, -1, decimals);
}

void fn_abs(const Args& a, Cell& out) {
  const Cell& n = a.number_cell(0);
  out.set_number(std::fabs(n.number), n.width, n.decimals);
}

void fn_int(const Args& a, Cell& out) { out.set_integer(std::trunc(a.number(0))); }

void fn_round(const Args& a, Cell& out) {
  const int places = static_cast<int>(std::clamp(a.count(1), -15LL, 15LL));
  out.set_number(round_half_away(a.number(0), places), -1, std::max(0, places));
}

// MOD takes the sign of the divisor, as dBase's MOD does (MOD(-1, 3) is 2); % keeps the
// sign of the dividend.
void fn_mod(const Args& a, Cell& out) {
  const Cell& x = a.number_cell(0);
  const Cell& y = a.number_cell(1);
  if (y.number == 0) throw Fault("Division by zero");
  double r = std::fmod(x.number, y.number);
  if (r != 0 && ((r < 0) != (y.number < 0))) r += y.number;
  out.set_number(r, -1, std::max(x.decimals, y.decimals));
}

namespace {

void pick(const Args& a, Cell& out, bool larger) {
  const Cell& x = a.any(0);
  const Cell& y = a.any(1);
  if (x.type != y.type) a.fail();
  if (x.is(ValueType::Numeric)) {
    out = (x.number < y.number) == larger ? y : x;
  } else if (x.is(ValueType::Date)) {
    out = (x.date < y.date) == larger ? y : x;
  } else {
    a.fail();
  }
}

}  // namespace

void fn_max(const Args& a, Cell& out) { pick(a, out, true); }
void fn_min(const Args& a, Cell& out) { pick(a, out, false); }

void fn_sqrt(const Args& a, Cell& out) {
  if (a.number(0) < 0) a.fail();
  fractional(a, out, std::sqrt(a.number(0)));
}

void fn_exp(const Args& a, Cell& out) { fractional(a, out, std::exp(a.number(0))); }

void fn_log(const Args& a, Cell& out) {
  if (a.number(0) <= 0) a.fail();
  fractional(a, out, std::log(a.number(0)));
}

}  // namespace qv
