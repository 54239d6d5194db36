// Tests of the literals of the dump formats: stored text in, JSON and SQL text out. The
// JSON and SQL readers themselves read them in tests/interop/dataio_test.py.
#include "value_literals.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ValueLiterals, NumbersAsStoredOrNothing) {
  // An empty {} stands for nullopt, the texts that must be refused.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"   12.50", "12.50"}, {"  -0.25", "-0.25"}, {".5", "0.5"}, {"-.50", "-0.50"},
      {"5.", "5"},           {"+7", "7"},          {"007", "7"},  {"  -0.00", "0.00"},
      {"-0", "0"},           {"0", "0"},           {"     ", {}}, {"*****", {}},
      {"1e5", {}},           {"1.2.3", {}},        {"-", {}},     {".", {}},
      {"1 2", {}},           {"12-", {}},
  };
  for (const auto& [stored, literal] : cases) EXPECT_EQ(number_literal(stored), literal) << stored;
}

TEST(ValueLiterals, DatesAndLogicals) {
  EXPECT_EQ(iso_date("20240229"), "2024-02-29");
  // In turn: no leap year, blank, seven digits, dashes within eight characters, month 13, a stray
  // letter.
  for (const char* not_a_day :
       {"20250229", "        ", "2024022", "2024-02-", "20241301", "0000000a"})
    EXPECT_EQ(iso_date(not_a_day), std::nullopt) << not_a_day;
  for (const char* yes : {"T", "t", "Y", "y"}) EXPECT_EQ(logical_value(yes), true);
  for (const char* no : {"F", "f", "N", "n"}) EXPECT_EQ(logical_value(no), false);
  for (const char* none : {" ", "?", "X", ""}) EXPECT_EQ(logical_value(none), std::nullopt);
}

TEST(ValueLiterals, PaddingByType) {
  const FieldInfo c{"C", 'C', 8, 0, 0}, n{"N", 'N', 8, 2, 0}, m{"M", 'M', 10, 0, 0};
  // The length is given because the text holds NULs, at which a plain C string would end. Blanks
  // and NULs are mixed at the end to show that they are dropped as one run, while the leading
  // blanks stay.
  EXPECT_EQ(trimmed_value(c, std::string("  a b \0\0 ", 9)), "  a b");
  EXPECT_EQ(trimmed_value(n, "   -1.50"), "-1.50");
  EXPECT_EQ(trimmed_value(m, " text \r\n"), " text \r\n");
}

TEST(ValueLiterals, StringsQuotedForJsonAndSql) {
  std::string json, sql;
  // 28 bytes, the embedded NUL counted and é as two.
  const std::string text = std::string("O'Neil \"x\" \\ \n\r\t\b\f\x01\x1b\x7f\0end é", 28);
  put_json_string(json, text);
  EXPECT_EQ(json, "\"O'Neil \\\"x\\\" \\\\ \\n\\r\\t\\b\\f\\u0001\\u001b\\u007f\\u0000end é\"");
  put_sql_string(sql, text);
  // The literal is broken before "end" because a hex escape takes every hex digit after it, and
  // 'e' is one. The NUL is gone from the SQL text.
  EXPECT_EQ(sql, std::string("'O''Neil \"x\" \\ \n\r\t\b\f\x01\x1b\x7f") + "end é'");
  // The put functions append, so the earlier result has to go first.
  sql.clear();
  // Two splits are expected, at CR LF and at CR NUL LF once the NUL is dropped; LF CR needs none.
  put_sql_string(sql, std::string("a\r\nb\r\0\nc\n\rd", 11));
  EXPECT_EQ(sql, "'a\r' || '\nb\r' || '\nc\n\rd'");
  EXPECT_EQ(sql_identifier("na\"me"), "\"na\"\"me\"");
  EXPECT_EQ(sql_identifier(""), "\"_\"");
}

}  // namespace
}  // namespace qv
