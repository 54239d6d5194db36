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
std::pair<Rows, std::vector<std::uint64_t>> read_all(const std::string& text) {
  // Mode "r" only reads the buffer, which is why the const_cast does no harm; text outlives the
  // stream.
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  CsvReader reader(in);
  Rows rows;
  std::vector<std::uint64_t> lines;
  std::vector<std::string> row;
  try {
    while (reader.next(row)) {
      rows.push_back(row);
      lines.push_back(reader.line());
    }
  } catch (...) {
    // The malformed cases leave by this path, so the stream is closed before the Fault goes on to
    // the test.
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
      // rfind from position 0 tests for a prefix, so a case may give just the start of the
      // message.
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
  // Names come back in upper case, and a number without decimals prints its width alone.
  EXPECT_EQ(text, "NAME C(20);BALANCE N(10,2);SINCE D;ACTIVE L;NOTES M;QTY N(5);");
  // In order: no type, no width, unknown type, decimals on C, leading digit, width on D, repeated
  // name, width not a number, empty list.
  for (const char* bad : {"NAME", "NAME C", "NAME X(3)", "NAME C(3,1)", "1NAME C(3)", "NAME D(8)",
                          "A C(1), A C(2)", "NAME N(x)", ""})
    EXPECT_THROW(parse_field_list(bad), Fault) << bad;
}

}  // namespace
}  // namespace qv
