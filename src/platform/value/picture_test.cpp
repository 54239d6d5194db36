// Tests of display pictures.
#include <gtest/gtest.h>

#include "picture.h"
#include "value.h"

namespace qv {
namespace {

// The rows pair values on both sides of a limit: 123456 just fits "999,999" and 1234567 does not,
// while -1234 fits and -123456 fails because of its sign. -0.004 must lose its minus once it
// rounds to zero.
TEST(Picture, NumbersThroughTemplates) {
  struct Case {
    double number;
    const char* picture;
    const char* shown;
  } cases[] = {
      {1234, "999,999", "  1,234"},   {12, "999,999", "     12"},
      {123456, "999,999", "123,456"}, {1234567, "999,999", "*******"},
      {-1234, "999,999", " -1,234"},  {-123456, "999,999", "*******"},
      {0, "999,999", "      0"},      {3.14159, "99.99", " 3.14"},
      {2.675, "9.99", "2.68"},        {0.5, "9.99", "0.50"},
      {-0.004, "9.99", "0.00"},       {1234, "$$$,$$9", "$$1,234"},
      {5, "***,**9", "******5"},      {42, "Rec 9999", "Rec   42"},
      {0, "@Z 999", "   "},           {12, "@B 9999", "12  "},
  };
  // Every number has width 10 and 3 decimals, yet the expected texts follow the template's length
  // and decimals.
  for (const Case& k : cases)
    EXPECT_EQ(format_with_picture(Value::number(k.number, 10, 3), k.picture), k.shown)
        << k.number << " " << k.picture;
}

// "@! XXXX" combines a function with a template, giving both upper case and padding to four
// characters, while "!XX" raises only the first letter. The last two rows have an empty picture
// and so check the default display text.
TEST(Picture, TextsLogicalsAndDates) {
  struct Case {
    Value value;
    const char* picture;
    const char* shown;
  } cases[] = {
      {Value::character("abc"), "@! XXXX", "ABC "},
      {Value::character("abcdef"), "XX-XX", "ab-cd"},
      {Value::character("abc"), "!XX", "Abc"},
      {Value::character("mixed"), "@!", "MIXED"},
      {Value::logical(true), "Y", "Y"},
      {Value::logical(false), "Y", "N"},
      {Value::logical(false), "L", "F"},
      {Value::date(Date::from_ymd(1999, 12, 31)), "", "12/31/99"},
      {Value::number(7.5, 5, 1), "", "  7.5"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(format_with_picture(k.value, k.picture), k.shown) << k.picture;
}

// The lower-case z must be found as 'Z', and the blank that ends the functions must not reach the
// mask.
TEST(Picture, ParsesFunctionsAndTemplate) {
  const Picture p = parse_picture("@!z XX9");
  EXPECT_EQ(p.functions, "!Z");
  EXPECT_EQ(p.mask, "XX9");
  EXPECT_TRUE(p.has('Z'));
  EXPECT_TRUE(parse_picture("").empty());
  EXPECT_EQ(parse_picture("999,999").mask, "999,999");
  EXPECT_TRUE(parse_picture("999,999").functions.empty());
}

}  // namespace
}  // namespace qv
