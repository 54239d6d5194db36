// number_format.cpp: fixed-width number text.
#include "number_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qv {
namespace {

constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};  // exact doubles

double power_of_ten(int n) { return n >= 0 && n <= 22 ? kPowers[n] : std::pow(10.0, n); }

// The text "%.*f" gives for r, a number already rounded to `decimals` places, without
// printf: r * 10^decimals is then within a quarter of an integer k, and with |k| < 2^50 the
// double r is close enough to k / 10^decimals that printf's digits are those of k. Returns
// the length, or -1 when r is outside that range (printf is asked instead).
int fixed_text(double r, int decimals, char* buf) {
  if (decimals > 15) return -1;
  const double scaled = r * kPowers[decimals];
  if (!(std::fabs(scaled) < 0x1p50)) return -1;
  const long long k = std::llround(scaled);
  unsigned long long u = static_cast<unsigned long long>(k < 0 ? -k : k);
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0 || n <= decimals);  // at least one digit before the point
  int len = 0;
  if (k < 0) buf[len++] = '-';
  while (n > decimals) buf[len++] = digits[--n];
  if (decimals > 0) buf[len++] = '.';
  while (n > 0) buf[len++] = digits[--n];
  buf[len] = '\0';
  return len;
}

}  // namespace

double round_half_away(double v, int decimals) {
  if (!std::isfinite(v)) return v;
  const double scale = power_of_ten(decimals);
  const double scaled = v * scale;
  if (std::fabs(scaled) > 9e15) return v;  // beyond exact doubles: nothing to round
  // Nudge by a few ulps so that 2.675 (stored as 2.67499999...) rounds as typed. Where a few
  // ulps come near the rounding unit itself (15 decimals of 3.25), the nudge would move the
  // number instead: the value is rounded as it is.
  const double nudge = std::fabs(scaled) * 4e-16 + 1e-9;
  const double nudged = nudge < 0.1 ? scaled + std::copysign(nudge, scaled) : scaled;
  return std::trunc(nudged + std::copysign(0.5, scaled)) / scale;
}

std::optional<std::string> fit_number(double v, int width, int decimals) {
  if (width <= 0 || !std::isfinite(v)) return std::nullopt;
  if (decimals < 0) decimals = 0;
  const double r = round_half_away(v, decimals);
  char buf[400];
  int n = fixed_text(r == 0 ? 0.0 : r, decimals, buf);
  if (n < 0) n = std::snprintf(buf, sizeof buf, "%.*f", decimals, r == 0 ? 0.0 : r);
  if (n < 0 || n > width) return std::nullopt;
  return std::string(width - n, ' ') + buf;
}

std::string format_number(double v, int width, int decimals) {
  if (width <= 0) return {};
  auto text = fit_number(v, width, decimals);
  return text ? *text : std::string(width, '*');
}

ParsedNumber parse_number(std::string_view text) {
  ParsedNumber out;
  std::size_t i = 0, n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\0')) ++i;
  if (i == n) {
    out.blank = true;
    return out;
  }
  std::string digits;
  if (text[i] == '-' || text[i] == '+') digits += text[i++];
  bool any = false, point = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits += c;
      any = true;
    } else if ((c == '.' || c == ',') && !point) {
      digits += '.';
      point = true;
    } else {
      break;
    }
  }
  while (i < n && (text[i] == ' ' || text[i] == '\0')) ++i;
  if (!any) return out;
  out.value = std::strtod(digits.c_str(), nullptr);
  out.ok = i == n;
  if (!out.ok) out.value = 0;
  return out;
}

}  // namespace qv
