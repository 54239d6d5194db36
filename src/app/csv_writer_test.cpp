// Tests of the CSV text of dump: the quoting test at every place of a value, across the
// blocks it reads at a time, and rows of records, plain and needing quotes.
#include "csv_writer.h"

#include <gtest/gtest.h>

#include "table_test_util.h"

namespace qv {
namespace {

TEST(CsvWriter, EveryByteToQuoteFoundAtEveryPlace) {
  for (const char special : {',', '"', '\r', '\n'}) {
    for (std::size_t size = 1; size <= 40; ++size) {
      for (std::size_t at = 0; at < size; ++at) {
        std::string v(size, 'x');
        v[at] = special;
        ASSERT_TRUE(needs_quotes(v)) << int(special) << " at " << at << " of " << size;
      }
    }
  }
  // Bytes next to the special ones, and high bytes, need no quotes.
  EXPECT_FALSE(needs_quotes(std::string("+-./\t\x0B\x0C\x0E !#\xAC\xA2\x8D\x8A\xFF", 18) +
                            std::string(30, 'a')));
  EXPECT_FALSE(needs_quotes(""));
  std::string out;
  put_csv(out, "say \"hi\", twice");
  EXPECT_EQ(out, "\"say \"\"hi\"\", twice\"");
}

TEST(CsvWriter, RowsOfPlainAndQuotedAndMemoRecords) {
  qv::tt::TempDir dir;
  DbfTable::create(dir.file("R.DBF"), {{"A", 'C', 20, 0, 0}, {"N", 'N', 4, 0, 0}});
  DbfTable::create(dir.file("M.DBF"), {{"A", 'C', 3, 0, 0}, {"T", 'M', 10, 0, 0}});
  auto r = DbfTable::open(dir.file("R.DBF"), OpenMode::Exclusive);
  auto m = DbfTable::open(dir.file("M.DBF"), OpenMode::Exclusive);
  const struct {
    const char* a;
    bool deleted;
    const char* row;
  } cases[] = {
      {"plain", false, ",plain               ,  12\r\n"},
      {"plain", true, "*,plain               ,  12\r\n"},
      {"one, two", false, ",\"one, two            \",  12\r\n"},
      {"line\r\nnext \"q\"", true, "*,\"line\r\nnext \"\"q\"\"      \",  12\r\n"},
  };
  const RecordCsv rows(*r);
  for (const auto& c : cases) {
    ASSERT_TRUE(r->append_blank());
    r->replace(0, Value::character(c.a));
    r->replace(1, Value::number(12, 4, 0));
    r->set_deleted(c.deleted);
    std::string out = "before|";
    rows.put(out, *r);
    EXPECT_EQ(out, std::string("before|") + c.row) << c.a;
  }
  ASSERT_TRUE(m->append_blank());
  m->replace(0, Value::character("abc"));
  m->replace(1, Value::memo("memo, with a comma"));
  std::string out;
  RecordCsv(*m).put(out, *m);
  EXPECT_EQ(out, ",abc,\"memo, with a comma\"\r\n");
}

}  // namespace
}  // namespace qv
