// Tests of values, dates, number text and the 1-based arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "date.h"
#include "dbf_date_parts.h"
#include "dbf_number.h"
#include "fault.h"
#include "number_format.h"
#include "value.h"
#include "value_array.h"

namespace qv {
namespace {

// Checks dates, number text, the readers of stored field bytes, values and arrays, mostly through
// tables of input and expected result. Where a second way to the answer exists, the test uses it:
// strtod for random numbers, and Date::from_ymd for the date bytes. Each test builds its own data,
// so none depends on another having run.
TEST(Date, RoundTripsThroughDayNumbers) {
  // The last day of February is the telling case: 1900 has 28 days there, 2000 and 2024 have 29.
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
  // One bad character empties the whole date; the digits around it are not used.
  EXPECT_TRUE(Date::from_dbf("2023X101").empty());
  EXPECT_TRUE(Date::from_dbf("20230230").empty());
  EXPECT_EQ(Date::from_dbf("20240229").to_dbf(), "20240229");
  EXPECT_EQ(Date::from_dbf("00050709").to_dbf(), "00050709");
  EXPECT_EQ(Date::from_dbf("99991231").to_dbf(), "99991231");
}

TEST(Date, TextForms) {
  const Date d = Date::from_ymd(2026, 3, 7);
  EXPECT_EQ(d.to_mdy(), "03/07/26");
  EXPECT_EQ(d.to_dbf(), "20260307");
  // An empty date keeps the full length of its form, eight characters either way, so columns stay
  // aligned.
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
  // The window is the first of a hundred years: with 1946, 46 gives 1946 and 45 gives 2045. A
  // four-digit year ignores it, as 01/15/1930 shows.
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
  // The start is asked for, not written down, so the test holds whatever it returns. The two
  // checks take the first and the last year of the window.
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
  // Halves round away from zero, so 0.5 gives 1 and -0.5 gives -1. The double nearest 2.675 lies
  // slightly below it, yet 2.68 is expected. A result that rounds to zero loses its minus sign,
  // and a number too wide fills the field with asterisks.
  const Case cases[] = {
      {12.5, 10, 2, "     12.50"},
      {-3.14159, 8, 3, "  -3.142"},
      {2.675, 6, 2, "  2.68"},
      {0.5, 3, 0, "  1"},
      {-0.5, 3, 0, " -1"},
      {123456, 5, 0, "*****"},
      {-0.001, 6, 2, "  0.00"},
      {99.995, 6, 2, "100.00"},
      {1e20, 10, 0, "**********"},
      // 15 decimals, as other writers give real numbers: the number as it is, not moved
      {3.25, 24, 15, "       3.250000000000000"},
      {-1234.5, 24, 15, "   -1234.500000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_number(c.v, c.w, c.d), c.text) << c.v;
  // Unlike format_number, fit_number reports a misfit by an empty result: 1000 needs four places
  // and has three.
  EXPECT_FALSE(fit_number(1000, 3, 0));
  EXPECT_EQ(*fit_number(999, 3, 0), "999");
}

TEST(NumberFormat, ParsesWhatOtherWritersStore) {
  EXPECT_DOUBLE_EQ(parse_number("   -12.50").value, -12.5);
  EXPECT_TRUE(parse_number("   -12.50").ok);
  EXPECT_TRUE(parse_number("     ").blank);
  EXPECT_FALSE(parse_number("  12x4").ok);
  // A failed parse must still leave the value at 0, not the 12 read before the bad character.
  EXPECT_EQ(parse_number("  12x4").value, 0);
  EXPECT_FALSE(parse_number("*****").ok);
  EXPECT_DOUBLE_EQ(parse_number("7.").value, 7);
  // The explicit length keeps the two NUL bytes in the view; a plain literal would end at 42.
  EXPECT_DOUBLE_EQ(parse_number(std::string_view("42\0\0", 4)).value, 42);
}

// The one reader of numeric field bytes gives strtod's double for every plain form it takes
// (up to 19 digits and 2^53), and leaves every other form to parse_number.
TEST(DbfNumber, ReadsPlainFormsExactlyAndLeavesTheRestToParseNumber) {
  // exact tells whether exact_number takes the bytes. value is what decode_number must return in
  // either case, so a row with false and a value other than 0, such as +7, tests the fallback.
  const struct {
    const char* bytes;
    bool exact;
    double value;
  } cases[] = {
      {"   -12.50", true, -12.5},
      {"  42  ", true, 42},  // trailing blanks
      {"        12345.67", true, 12345.67},  // blanks skipped eight at a time
      {"5.", true, 5},
      {".5", true, 0.5},
      {"  -0.00", true, 0},
      {"9007199254740992", true, 9007199254740992.0},  // 2^53
      {"9007199254740993", false, 9007199254740992.0},  // past 2^53: strtod rounds it
      {"0000000000000000001", true, 1},  // 19 digits
      {"00000000000000000001", false, 1},  // 20 digits
      {"0.000000000000000012", true, 1.2e-17},  // 19 digits, 18 of them after the point
      {"0.1234567890123456789", false, 0.1234567890123456789},  // 20 digits
      {"        ", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {" - 5", false, 0},
      {"1.2.3", false, 0},
      {"  12x4", false, 0},
      {"*****", false, 0},
      {"1e5", false, 0},
      {"+7", false, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string_view b(c.bytes);
    // No row expects -1, so an accepted number that was never stored would show.
    double v = -1;
    EXPECT_EQ(exact_number(b.data(), b.data() + b.size(), v), c.exact);
    if (c.exact) { EXPECT_EQ(v, c.value); }
    EXPECT_EQ(decode_number(b), c.value);
    // Needed because -0.0 == 0 holds, so the comparison above cannot see the sign.
    EXPECT_FALSE(std::signbit(decode_number(b)) && c.value == 0);  // "-0" is +0
  }
  EXPECT_EQ(decode_number(std::string_view("42\0\0", 4)), 42);

  // The fixed seed gives the same fields on every run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    // One to 16 digits, with the point before digit number point, counted from 0. A point at or
    // past digits is never written, which gives whole numbers; 0 gives forms like .5.
    const int digits = 1 + static_cast<int>(rng() % 16), point = static_cast<int>(rng() % 17);
    std::string text = (rng() % 2 ? "-" : "");
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + rng() % 10);
    }
    const std::string field = std::string(rng() % 12, ' ') + text;
    // strtod gets the text without the leading blanks, while decode_number must skip them itself.
    ASSERT_EQ(decode_number(field), std::strtod(text.c_str(), nullptr)) << field;
  }
}

TEST(DbfDate, PartsOfTheBytesAgreeWithTheCalendar) {
  for (const char* b : {"20240229", "21000229", "19000229", "20000229", "19990431", "19990430",
                        "00010101", "00001231", "19991300", "19990100", "99991231", "        ",
                        "2024022", "202402290", "2024-2-1", "1999/1/1", "2024O229"}) {
    SCOPED_TRACE(b);
    const std::string_view s(b);
    // The expected date is worked out here separately: exactly eight digits, then the calendar
    // check of from_ymd. Strings of seven or nine characters, separators and a letter O for a zero
    // all fail the digit test.
    bool digits = s.size() == 8;
    for (char ch : s) digits = digits && ch >= '0' && ch <= '9';
    auto number = [&](std::size_t at, std::size_t n) {
      return std::atoi(std::string(s.substr(at, n)).c_str());
    };
    // The slices are taken only when digits holds, so the string is then known to have eight
    // characters.
    const Date want = digits ? Date::from_ymd(number(0, 4), number(4, 2), number(6, 2)) : Date();
    // For bytes that are no date the parts must equal those of an empty Date, so both readers
    // agree on failures too.
    const Ymd got = dbf_date_parts(s);
    EXPECT_EQ(got.year, want.ymd().year);
    EXPECT_EQ(got.month, want.ymd().month);
    EXPECT_EQ(got.day, want.ymd().day);
    EXPECT_EQ(Date::from_dbf(s), want);
  }
  EXPECT_FALSE(is_leap_year(1900));
  EXPECT_TRUE(is_leap_year(2000));
  EXPECT_TRUE(is_leap_year(2024));
  EXPECT_FALSE(is_leap_year(2100));
}

TEST(Value, DisplayForms) {
  EXPECT_EQ(Value::number(3.5, 8, 2).display_text(), "    3.50");
  EXPECT_EQ(Value::number(7).display_text(), "         7");
  EXPECT_EQ(Value::number(7, -1, 2).width(), 13);
  EXPECT_EQ(Value::logical(true).display_text(), "T");
  EXPECT_EQ(Value::date(Date()).display_text(), "  /  /  ");
  EXPECT_EQ(Value().type_letter(), 'U');
  EXPECT_EQ(Value::character("a\x81z").text(), "a\x81z");
  // Equality looks at the number, not at the width and decimals it is shown in.
  EXPECT_EQ(Value::number(1, 5, 0), Value::number(1, 9, 3));
  EXPECT_NE(Value::character("1"), Value::number(1));
}

TEST(ValueArray, InsertDeleteSortAreOneBased) {
  ValueArray a(4);
  // Filled in reverse, d c b a, so the sort has to move every element.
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
  // Sorting just elements 2 and 3 leaves the undefined fourth in place; a full sort would bring it
  // forward and b would no longer be second.
  a.sort(2, 2);
  EXPECT_EQ(a[2].text(), "b");
  EXPECT_THROW(a[0], Fault);
  EXPECT_THROW(a[5], Fault);
  // Sizes 0 and 4097 lie just outside the limits, and 4096 is the largest allowed.
  EXPECT_THROW(ValueArray(0), Fault);
  EXPECT_THROW(ValueArray(4097), Fault);
  EXPECT_NO_THROW(ValueArray(4096));
}

}  // namespace
}  // namespace qv
