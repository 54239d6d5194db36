// Tests of the dump formats on a block of records: the rows put_records gives are the rows
// put gives record by record, in every format, with text the code page converts.
#include "dump_formats.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"

namespace qv {
namespace {

TEST(DumpFormats, BlockRowsAreTheRecordsRowsInEveryFormat) {
  qv::test::TempDir dir;
  DbfTable::create(dir.file("F.DBF"), {{"NAME", 'C', 12, 0, 0},
                                       {"AMOUNT", 'N', 8, 2, 0},
                                       {"SINCE", 'D', 8, 0, 0},
                                       {"OK", 'L', 1, 0, 0}});
  auto t = DbfTable::open(dir.file("F.DBF"), OpenMode::Exclusive);
  const CodePage page(1252);
  const char* const names[] = {"plain", "K\xF6ln, \"Nord\"", "line\r\nend", "", "\\ back"};
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(t->append_blank());
    t->replace(0, Value::character(names[i % 5]));
    if (i % 4 != 0) t->replace(1, Value::number(i * 1.25 - 20, 8, 2));
    if (i % 3 != 0) t->replace(2, Value::date(Date::from_ymd(1990 + i, 1 + i % 12, 28)));
    if (i % 2 != 0) t->replace(3, Value::logical(i % 4 == 1));
    t->set_deleted(i % 7 == 0);
  }
  std::string block;
  ASSERT_EQ(t->read_records(1, 100, block), 60u);
  DumpStyle csv_trim;
  csv_trim.trim = csv_trim.iso_dates = true;
  DumpStyle jsonl;
  jsonl.format = DumpFormat::Jsonl;
  DumpStyle sql;
  sql.format = DumpFormat::Sql;
  sql.sql_table = "f";
  for (const DumpStyle& style : {csv_trim, jsonl, sql}) {
    const FormattedRows rows(*t, page, style);
    std::string one_by_one;
    for (std::uint32_t n = 1; n <= 60; ++n) {
      ASSERT_TRUE(t->load(n));
      rows.put(one_by_one, *t);
    }
    const CodePage own(1252);  // a page of the worker's own
    std::string from_block = "before|";
    rows.put_records(from_block, block.data(), 60, own);
    EXPECT_EQ(from_block, "before|" + one_by_one) << static_cast<int>(style.format);
    EXPECT_NE(one_by_one.find("K\xC3\xB6ln"), std::string::npos) << "converted to UTF-8";
  }
}

}  // namespace
}  // namespace qv
