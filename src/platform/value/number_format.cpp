// number_format.cpp: fixed-width number text.
#include "number_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qv {

double round_half_away(double v, int decimals) {
  if (!std::isfinite(v)) return v;
  const double scale = std::pow(10.0, decimals);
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
  const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, r == 0 ? 0.0 : r);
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
