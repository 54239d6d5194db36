// Numeric keys: byte order equals numeric order, negatives and decimals included.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ntx_numeric_key.h"
#include "number_format.h"

namespace qv {
namespace {

// Checks that numeric keys have the right width, read back as the rounded number and sort as the
// numbers do. One parameterized test covers several widths with random and chosen values; a
// separate test covers numbers too large for their width.
struct Width {
  int width, decimals;
};

class NumericKeyOrder : public ::testing::TestWithParam<Width> {};

TEST_P(NumericKeyOrder, SortsLikeTheNumbers) {
  const auto [w, d] = GetParam();
  std::mt19937 rng(static_cast<unsigned>(w * 100 + d));
  // For width 10 with 2 decimals this is 10^6: six digits, the point, two decimals and a sign fill
  // the ten characters.
  const double limit = std::pow(10.0, w - d - 2);  // fits with sign and point
  std::vector<double> numbers = {0.0, -0.0, limit - 1, -(limit - 1), 1, -1};
  if (d > 0) numbers.insert(numbers.end(), {0.5, -0.5, 1.25, -1.25, -1.3, -1.2});
  std::uniform_real_distribution<double> any(-limit + 1, limit - 1);
  for (int i = 0; i < 2000; ++i) numbers.push_back(round_half_away(any(rng), d));
  // 200 draws from the 21 whole numbers -10 to 10 must repeat, so the equal-key branch below is
  // exercised.
  for (int i = 0; i < 200; ++i)
    numbers.push_back(static_cast<double>(static_cast<int>(rng() % 21) - 10));
  for (double a : numbers) {
    const std::string ka = numeric_key(a, w, d);
    ASSERT_EQ(ka.size(), static_cast<std::size_t>(w));
    EXPECT_NEAR(numeric_key_value(ka), round_half_away(a, d), 1e-9) << ka;
  }
  std::sort(numbers.begin(), numbers.end());
  // Comparing neighbours is enough, since byte order is transitive.
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    const std::string a = numeric_key(numbers[i - 1], w, d), b = numeric_key(numbers[i], w, d);
    const double ra = round_half_away(numbers[i - 1], d), rb = round_half_away(numbers[i], d);
    if (ra == rb)
      EXPECT_EQ(a, b) << numbers[i];
    else
      EXPECT_LT(a, b) << numbers[i - 1] << " " << numbers[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, NumericKeyOrder,
                         ::testing::Values(Width{10, 2}, Width{5, 0}, Width{12, 4}, Width{19, 5},
                                           Width{3, 0}));

// In width 6 with one decimal the ends are "9999.9" and "-000.0", which 9999.9 and -999.9 reach as
// well, hence GE and LE.
TEST(NumericKey, TooLargeNumbersTakeTheEndsOfTheirSign) {
  const std::string top = numeric_key(1e12, 6, 1), bottom = numeric_key(-1e12, 6, 1);
  EXPECT_EQ(top.size(), 6u);
  EXPECT_EQ(bottom.size(), 6u);
  EXPECT_GE(top, numeric_key(9999.9, 6, 1));
  EXPECT_LE(bottom, numeric_key(-999.9, 6, 1));
  EXPECT_LT(bottom, numeric_key(0, 6, 1));
  EXPECT_EQ(numeric_key(0.004, 6, 2), numeric_key(0, 6, 2));  // rounds to zero, not below it
  EXPECT_EQ(numeric_key(-0.004, 6, 2), numeric_key(0, 6, 2));
}

}  // namespace
}  // namespace qv
