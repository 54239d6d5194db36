// Tests of the CSV text of dump: the quoting test at every place of a value, across the
// blocks it reads at a time, and rows of records, plain and needing quotes.
#include "csv_writer.h"

#include <gtest/gtest.h>

#include <random>

#include "temp_dir.h"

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
  EXPECT_FALSE(needs_quotes(std::string("+-./\t\x0B\x0C\x0E !#\xAC\xA2\x8D\x8A\xFF", 16) +
                            std::string(30, 'a')));
  EXPECT_FALSE(needs_quotes(""));
  std::string out;
  put_csv(out, "say \"hi\", twice");
  EXPECT_EQ(out, "\"say \"\"hi\"\", twice\"");
}

TEST(CsvWriter, RowsOfPlainAndQuotedAndMemoRecords) {
  qv::test::TempDir dir;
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

// A block of records gives the rows that the records give one by one: fields across the
// words of the map, quotes, commas, line ends and deletion marks at every place.
TEST(CsvWriter, BlockRowsAreTheRecordsRows) {
  qv::test::TempDir dir;
  DbfTable::create(dir.file("B.DBF"),
                   {{"A", 'C', 7, 0, 0}, {"LONG", 'C', 100, 0, 0}, {"N", 'N', 5, 1, 0}});
  auto t = DbfTable::open(dir.file("B.DBF"), OpenMode::Exclusive);
  const RecordCsv rows(*t);
  ASSERT_TRUE(rows.plain());
  std::mt19937 rng(18);
  const std::string alphabet = "ab ,\"\r\nxyz";
  std::string one_by_one;
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(t->append_blank());
    std::string a(7, ' '), text(100, ' ');
    for (char& c : a) c = alphabet[rng() % (i % 3 == 0 ? 3 : alphabet.size())];
    for (char& c : text) c = alphabet[rng() % (i % 2 == 0 ? 3 : alphabet.size())];
    t->replace(0, Value::character(a));
    t->replace(1, Value::character(text));
    t->replace(2, Value::number(i / 10.0, 5, 1));
    t->set_deleted(i % 7 == 0);
    rows.put(one_by_one, *t);
  }
  std::string block;
  ASSERT_EQ(t->read_records(1, 1000, block), 300u);
  block.append(16, '\0');
  std::string buffer;
  EXPECT_EQ(rows.rows_of_block(buffer, block.data(), 300), one_by_one);
  EXPECT_EQ(rows.rows_of_block(buffer, block.data(), 300), one_by_one) << "a buffer used again";
  EXPECT_EQ(t->read_records(301, 10, block), 0u);

  // Records of quotes alone: every row twice its plain size, so the buffer grows as it goes.
  const std::string quotes(7 + 100 + 5, '"');
  const std::string records = std::string(" ") + quotes + std::string("*") + quotes;
  std::string row = ",";
  put_csv(row, quotes.substr(0, 7));
  row += ',';
  put_csv(row, quotes.substr(7, 100));
  row += ',';
  put_csv(row, quotes.substr(107));
  row += "\r\n";
  std::string big = records + std::string(16, '\0');
  std::string fresh;
  EXPECT_EQ(rows.rows_of_block(fresh, big.data(), 2), row + "*" + row);
}

}  // namespace
}  // namespace qv
