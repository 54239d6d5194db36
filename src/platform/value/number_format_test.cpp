// Tests of fit_number's own digits against printf's, over values of every size, both signs,
// the halves that rounding meets, and the edges of the range written without printf.
#include "number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace qv {
namespace {

// The reference result: it rounds through round_half_away as fit_number does, then leaves the
// digits to snprintf, so a mismatch points at fixed_text and not at the rounding. Replacing a zero
// r by 0.0 drops the sign of -0.
std::optional<std::string> printf_fit(double v, int width, int decimals) {
  const double r = round_half_away(v, decimals);
  char buf[400];
  const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, r == 0 ? 0.0 : r);
  if (n > width) return std::nullopt;
  return std::string(static_cast<std::size_t>(width - n), ' ') + buf;
}

TEST(NumberFormat, FitNumberGivesPrintfDigits) {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                -0.5,
                                1.005,
                                2.675,
                                -2.675,
                                0.001,
                                -0.001,
                                0.0049,
                                -0.0051,
                                9.995,
                                99999.995,
                                1e15,
                                -1e15,
                                0x1p50,
                                -0x1p50,
                                0x1p50 - 1,
                                1125899906842623.0,
                                1e-300,
                                123456789012.345678,
                                -987654.321};
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  std::mt19937_64 rng(18);
  std::uniform_real_distribution<double> unit(-1, 1);
  // The exponent runs from -3 to 15. The cast comes before the subtraction because rng() is
  // unsigned and a remainder below 3 would wrap.
  for (int i = 0; i < 20000; ++i)
    values.push_back(unit(rng) * std::pow(10.0, static_cast<int>(rng() % 19) - 3));
  // At 16 decimals fixed_text returns -1, so the last round checks the fallback to snprintf.
  // Widths 1 and 5 bring many refusals, where both sides must be nullopt; width 40 holds every
  // value here.
  for (const double v : values)
    for (int decimals = 0; decimals <= 16; ++decimals)
      for (const int width : {1, 5, 10, 20, 40})
        ASSERT_EQ(fit_number(v, width, decimals), printf_fit(v, width, decimals))
            << v << " N(" << width << "," << decimals << ")";
}

}  // namespace
}  // namespace qv
