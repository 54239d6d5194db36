// record_counts_test.cpp: counts keep every digit, and agree with the picture "999,999".
#include "record_counts.h"

#include <gtest/gtest.h>

#include "picture.h"
#include "value.h"

namespace qv {
namespace {

TEST(RecordCounts, CountsWidenPastSixDigitsAndShowWhole) {
  struct Case {
    std::uint64_t n;
    int width;
    const char* shown;
    const char* plain;
  };
  for (const Case c : {Case{0, 7, "      0", "0"}, Case{999, 7, "    999", "999"},
                       Case{1000, 7, "  1,000", "1,000"}, Case{999999, 7, "999,999", "999,999"},
                       Case{1000000, 9, "1,000,000", "1,000,000"},
                       Case{123456789012, 15, "123,456,789,012", "123,456,789,012"}}) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(count_width(c.n), c.width);
    EXPECT_EQ(count_text(c.n, count_width(c.n)), c.shown);
    EXPECT_EQ(with_commas(c.n), c.plain);
  }
  // A smaller count in the width of a larger total keeps that width.
  EXPECT_EQ(count_text(42, count_width(1000000)), "       42");
  // Up to 999,999 the text is what the picture "999,999" shows.
  for (std::uint64_t n : {0u, 7u, 1234u, 56789u, 999999u})
    EXPECT_EQ(count_text(n, 7),
              format_with_picture(Value::number(static_cast<double>(n)), "999,999"));
}

}  // namespace
}  // namespace qv
