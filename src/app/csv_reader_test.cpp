// Tests of the CSV rows and of the structure worked out from values.
#include "csv_reader.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "fault.h"
#include "import_fields.h"

namespace qv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The rows of `text` with the line each began on.
std::pair<Rows, std::vector<std::uint64_t>> read_all(const std::string& text,
                                                     char delimiter = ',') {
  // The stream reads the bytes of `text` in place, so `text` must outlive it; mode "r" never
  // writes, which is what permits the const_cast.
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  CsvReader reader(in, delimiter);
  Rows rows;
  std::vector<std::uint64_t> lines;
  std::vector<std::string> row;
  try {
    while (reader.next(row)) {
      rows.push_back(row);
      lines.push_back(reader.line());
    }
  } catch (...) {
    // A Fault from next() goes on to the calling test, but the stream is closed first.
    std::fclose(in);
    throw;
  }
  std::fclose(in);
  return {rows, lines};
}

TEST(CsvReader, QuotesLineEndsAndLineNumbers) {
  const auto [rows, lines] = read_all(
      "\xEF\xBB\xBFNAME,NOTE\r\n"
      "\"a, b\",\"say \"\"hi\"\"\"\r\n"
      "\r\n"
      "c,\"two\r\nlines\"\n"
      "d,\n"
      ",last without a line end");
  EXPECT_EQ(rows, (Rows{{"NAME", "NOTE"},
                        {"a, b", "say \"hi\""},
                        {"c", "two\r\nlines"},
                        {"d", ""},
                        {"", "last without a line end"}}));
  EXPECT_EQ(lines, (std::vector<std::uint64_t>{1, 2, 4, 6, 7}));
}

TEST(CsvReader, AnotherDelimiterLeavesCommasInValues) {
  // A line holding just the delimiter is a row of two empty values, not an empty line.
  EXPECT_EQ(read_all("A;B\n1,5;\"x;y\"\n;\n", ';').first,
            (Rows{{"A", "B"}, {"1,5", "x;y"}, {"", ""}}));
  EXPECT_EQ(read_all("A\tB\n\"a\tb\"\t, \n", '\t').first, (Rows{{"A", "B"}, {"a\tb", ", "}}));
}

TEST(CsvReader, MalformedRowsNameTheLineAndColumn) {
  const std::pair<const char*, const char*> cases[] = {
      {"A,B\n1,\"open\n", "line 2, column 2: the quoted value is not closed"},
      {"A,B\n\"x\"y,2\n", "line 2, column 1: text after the closing quote"},
      {"A,B\n1,a\"b\n", "line 2, column 2: a quote inside a value that is not quoted"},
      {"A\n\"multi\nline\",\n2\rx\n", "line 4, column 1: a carriage return not followed"},
  };
  for (const auto& [text, message] : cases) {
    try {
      read_all(text);
      ADD_FAILURE() << text;
    } catch (const Fault& f) {
      // rfind from position 0 tests for a prefix, so an expected message may be cut short, as the
      // last one is.
      EXPECT_EQ(std::string(f.message()).rfind(message, 0), 0u) << f.message();
    }
  }
}

TEST(FieldList, ReadsEveryTypeAndRefusesWhatIsWrong) {
  const auto fields =
      parse_field_list("name c(20), Balance N(10, 2),SINCE D, ACTIVE L, NOTES M, QTY N(5)");
  ASSERT_EQ(fields.size(), 6u);
  std::string text;
  for (const FieldInfo& f : fields) text += f.name + " " + type_text(f) + ";";
  EXPECT_EQ(text, "NAME C(20);BALANCE N(10,2);SINCE D;ACTIVE L;NOTES M;QTY N(5);");
  // Each list breaks one rule, among them a missing type or width, an unknown type, decimals on C,
  // a leading digit, a width on D, a repeated name and an empty list.
  for (const char* bad : {"NAME", "NAME C", "NAME X(3)", "NAME C(3,1)", "1NAME C(3)", "NAME D(8)",
                          "A C(1), A C(2)", "NAME N(x)", ""})
    EXPECT_THROW(parse_field_list(bad), Fault) << bad;
}

// Names hold at most ten characters: "customer name" would also give CUSTOMER_N, so its last
// character makes way for a 2, while A_B has room and becomes A_B2. An empty heading is named
// after its column, as F3. A change of case alone does not count as renaming.
TEST(HeaderNames, HeadingsThatAreNoFieldNamesAreMadeIntoUniqueOnes) {
  const struct {
    std::vector<std::string> headings;
    std::vector<std::string> names;
    std::size_t renamed;  // how many of them
  } cases[] = {
      {{"name", "City", "ZIP_CODE"}, {"NAME", "CITY", "ZIP_CODE"}, 0},
      {{"first name", "e-mail", "Größe", "x.y z"}, {"FIRST_NAME", "E_MAIL", "GR__E", "X_Y_Z"}, 4},
      {{"2024", "_id", ""}, {"F2024", "F_ID", "F3"}, 3},
      {{"id", " name", "city "}, {"ID", "NAME", "CITY"}, 2},  // "id, name, city" by hand
      {{"customer number", "customer name"}, {"CUSTOMER_N", "CUSTOMER_2"}, 2},
      // A heading that is a name keeps it; the made one moves aside, even when it comes first.
      {{"a b", "A_B"}, {"A_B2", "A_B"}, 1},
      {{"order date", "order date", "order date"}, {"ORDER_DATE", "ORDER_DAT2", "ORDER_DAT3"}, 3},
  };
  for (const auto& c : cases) {
    std::vector<std::string> renamed;
    EXPECT_EQ(field_names_of_headings(c.headings, renamed), c.names) << c.headings[0];
    EXPECT_EQ(renamed.size(), c.renamed) << c.headings[0];
  }
  std::vector<std::string> renamed;
  // Only the second heading is reported, since "id" merely changes case.
  field_names_of_headings({"id", "first name"}, renamed);
  EXPECT_EQ(renamed,
            std::vector<std::string>{"line 1, column 2: \"first name\" is the field FIRST_NAME"});
  // Both headings are already valid names and equal once in upper case; unlike made names, they
  // are not numbered apart but refused.
  EXPECT_THROW(field_names_of_headings({"NAME", "x", "name"}, renamed), Fault);
}

}  // namespace
}  // namespace qv
