// record_counts_test.cpp: count pictures keep every digit of a count.
#include "record_counts.h"

#include <gtest/gtest.h>

#include "picture.h"
#include "value.h"

namespace qv {
namespace {

TEST(RecordCounts, PicturesWidenPastSixDigitsAndShowTheCountWhole) {
  struct Case {
    std::uint64_t n;
    const char* picture;
    const char* shown;
    const char* plain;
  };
  for (const Case c :
       {Case{0, "999,999", "      0", "0"}, Case{999999, "999,999", "999,999", "999,999"},
        Case{1000000, "9,999,999", "1,000,000", "1,000,000"},
        Case{123456789012, "999,999,999,999", "123,456,789,012", "123,456,789,012"}}) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(count_picture(c.n), c.picture);
    EXPECT_EQ(format_with_picture(Value::number(static_cast<double>(c.n)), count_picture(c.n)),
              c.shown);
    EXPECT_EQ(with_commas(c.n), c.plain);
  }
  // A smaller count in the picture of a larger total keeps its width.
  EXPECT_EQ(format_with_picture(Value::number(42), count_picture(1000000)), "       42");
}

}  // namespace
}  // namespace qv
