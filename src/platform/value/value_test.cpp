// Tests of values, dates, number text and the 1-based arrays.
#include <gtest/gtest.h>

#include "date.h"
#include "fault.h"
#include "number_format.h"
#include "value.h"
#include "value_array.h"

namespace qv {
namespace {

TEST(Date, RoundTripsThroughDayNumbers) {
  for (int y : {1, 1582, 1899, 1900, 2000, 2024, 9999})
    for (int m : {1, 2, 12}) {
      const Date d = Date::from_ymd(y, m, days_in_month(y, m));
      ASSERT_FALSE(d.empty());
      const Ymd back = d.ymd();
      EXPECT_EQ(back.year, y);
      EXPECT_EQ(back.month, m);
      EXPECT_EQ(back.day, days_in_month(y, m));
    }
}

TEST(Date, RejectsImpossibleDays) {
  EXPECT_TRUE(Date::from_ymd(1900, 2, 29).empty());
  EXPECT_FALSE(Date::from_ymd(2000, 2, 29).empty());
  EXPECT_TRUE(Date::from_ymd(2023, 13, 1).empty());
  EXPECT_TRUE(Date::from_dbf("        ").empty());
  EXPECT_TRUE(Date::from_dbf("2023X101").empty());
  EXPECT_TRUE(Date::from_dbf("20230230").empty());
  EXPECT_EQ(Date::from_dbf("20240229").to_dbf(), "20240229");
}

TEST(Date, TextForms) {
  const Date d = Date::from_ymd(2026, 3, 7);
  EXPECT_EQ(d.to_mdy(), "03/07/26");
  EXPECT_EQ(d.to_dbf(), "20260307");
  EXPECT_EQ(Date().to_mdy(), "  /  /  ");
  EXPECT_EQ(Date().to_dbf(), "        ");
  EXPECT_EQ(Date::from_ymd(2026, 12, 20).day_of_week(), 1);  // a Sunday
  EXPECT_EQ(Date::from_ymd(2026, 12, 22).day_of_week(), 3);
}

TEST(Date, TwoDigitYearsUseTheSlidingWindow) {
  struct Case {
    const char* text;
    int window;
    int year;
  };
  const Case cases[] = {
      {"01/15/30", 1946, 2030},   {"01/15/46", 1946, 1946}, {"01/15/99", 1946, 1999},
      {"01/15/00", 1946, 2000},   {"01/15/45", 1946, 2045}, {"01/15/30", 1900, 1930},
      {"01/15/1930", 1946, 1930}, {" 1/ 5/26", 1946, 2026},
  };
  for (const auto& c : cases) {
    const Date d = Date::from_mdy(c.text, c.window);
    ASSERT_FALSE(d.empty()) << c.text;
    EXPECT_EQ(d.ymd().year, c.year) << c.text;
  }
  EXPECT_TRUE(Date::from_mdy("13/01/26", 1946).empty());
  EXPECT_TRUE(Date::from_mdy("  /  /  ", 1946).empty());
  EXPECT_TRUE(Date::from_mdy("ab/cd/ef", 1946).empty());
  const int start = century_window_start();
  EXPECT_EQ(expand_two_digit_year(start % 100, start), start);
  EXPECT_EQ(expand_two_digit_year((start + 99) % 100, start), start + 99);
}

TEST(Date, ArithmeticKeepsEmptyEmpty) {
  EXPECT_TRUE(Date().plus_days(5).empty());
  EXPECT_EQ(Date::from_ymd(2024, 2, 28).plus_days(1).to_dbf(), "20240229");
  EXPECT_EQ(Date::from_ymd(2024, 1, 1).plus_days(-1).to_dbf(), "20231231");
}

TEST(NumberFormat, FixedWidthWithRoundingAndOverflow) {
  struct Case {
    double v;
    int w;
    int d;
    const char* text;
  };
  const Case cases[] = {
      {12.5, 10, 2, "     12.50"}, {-3.14159, 8, 3, "  -3.142"}, {2.675, 6, 2, "  2.68"},
      {0.5, 3, 0, "  1"},          {-0.5, 3, 0, " -1"},          {123456, 5, 0, "*****"},
      {-0.001, 6, 2, "  0.00"},    {99.995, 6, 2, "100.00"},     {1e20, 10, 0, "**********"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_number(c.v, c.w, c.d), c.text) << c.v;
  EXPECT_FALSE(fit_number(1000, 3, 0));
  EXPECT_EQ(*fit_number(999, 3, 0), "999");
}

TEST(NumberFormat, ParsesWhatOtherWritersStore) {
  EXPECT_DOUBLE_EQ(parse_number("   -12.50").value, -12.5);
  EXPECT_TRUE(parse_number("   -12.50").ok);
  EXPECT_TRUE(parse_number("     ").blank);
  EXPECT_FALSE(parse_number("  12x4").ok);
  EXPECT_EQ(parse_number("  12x4").value, 0);
  EXPECT_FALSE(parse_number("*****").ok);
  EXPECT_DOUBLE_EQ(parse_number("7.").value, 7);
  EXPECT_DOUBLE_EQ(parse_number(std::string_view("42\0\0", 4)).value, 42);
}

TEST(Value, DisplayForms) {
  EXPECT_EQ(Value::number(3.5, 8, 2).display_text(), "    3.50");
  EXPECT_EQ(Value::number(7).display_text(), "         7");
  EXPECT_EQ(Value::number(7, -1, 2).width(), 13);
  EXPECT_EQ(Value::logical(true).display_text(), "T");
  EXPECT_EQ(Value::date(Date()).display_text(), "  /  /  ");
  EXPECT_EQ(Value().type_letter(), 'U');
  EXPECT_EQ(Value::character("a\x81z").text(), "a\x81z");
  EXPECT_EQ(Value::number(1, 5, 0), Value::number(1, 9, 3));
  EXPECT_NE(Value::character("1"), Value::number(1));
}

TEST(ValueArray, InsertDeleteSortAreOneBased) {
  ValueArray a(4);
  for (int i = 1; i <= 4; ++i) a[i] = Value::character(std::string(1, char('a' + 4 - i)));
  a.sort();  // d c b a -> a b c d
  EXPECT_EQ(a[1].text(), "a");
  EXPECT_EQ(a[4].text(), "d");
  a.insert(2);  // a U b c
  EXPECT_TRUE(a[2].is_undefined());
  EXPECT_EQ(a[4].text(), "c");
  a.remove(1);  // U b c U
  EXPECT_TRUE(a[1].is_undefined());
  EXPECT_EQ(a[3].text(), "c");
  EXPECT_TRUE(a[4].is_undefined());
  a.sort(2, 2);
  EXPECT_EQ(a[2].text(), "b");
  EXPECT_THROW(a[0], Fault);
  EXPECT_THROW(a[5], Fault);
  EXPECT_THROW(ValueArray(0), Fault);
  EXPECT_THROW(ValueArray(4097), Fault);
  EXPECT_NO_THROW(ValueArray(4096));
}

}  // namespace
}  // namespace qv
