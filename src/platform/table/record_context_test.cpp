// record_context_test.cpp: the engine's field fast paths against DbfTable::field_value, and
// the fused expression nodes over a real table against the general path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbf_header.h"
#include "expr_agreement.h"
#include "record_context.h"
#include "table_context.h"
#include "table_test_util.h"
#include "temp_dir.h"
#include "work_areas.h"

namespace qv {
namespace {

const std::vector<FieldInfo> kFields = {{"NAME", 'C', 8, 0, 0},
                                        {"CITY", 'C', 10, 0, 0},
                                        {"BALANCE", 'N', 8, 2, 0},
                                        {"SINCE", 'D', 8, 0, 0},
                                        {"ACTIVE", 'L', 1, 0, 0}};

// Records as another program may have left them: blanks, garbage in numbers and dates,
// impossible days, negative numbers, left-aligned numbers, texts shorter and longer than
// the patterns the expressions use, bytes above 127. Each field is given as its bytes
// (padded with blanks to the width): mark, NAME, CITY, BALANCE, SINCE, ACTIVE.
const std::vector<std::vector<std::string>> kRecords = {
    {" ", "SMITH", "London", "  150.25", "19870115", "T"},
    {" ", "SMITHSON", "toronto", "  -12.50", "", "F"},
    {" ", "", "", "", "", "?"},
    {" ", "SMI", "LONDONDERR", "12abc", "20230231", "Y"},
    {" ", "smith", "oN", "--5", "00000101", ""},
    {"*", "SMITH\xE9", "\xF6ON", "1.2.3", "abcdefgh", ""},
    {" ", "JONES", "O", "   -0.00", "1989123", "t"},
    {" ", "SMITH", "Boston", "99999.99", "19891231", "T"},
    {" ", "SMITH", "Lyon", "100", "20000229", "N"},
    {" ", "GARCIA", "Madrid", "      .5", "19000229", "F"},
    {" ", "DAVIS", "Austin", "     1e5", "19991231", "T"},
    {" ", "BROWN", "Oslo", "       -", "99991231", "F"},
};

std::string write_table(const test::TempDir& dir) {
  const std::string path = dir.file("EDGE.DBF");
  DbfHeader h = make_dbf_header(kFields, path);
  h.count = static_cast<std::uint32_t>(kRecords.size());
  std::string bytes = encode_dbf_header(h);
  const int widths[] = {1, 8, 10, 8, 8, 1};
  for (const auto& r : kRecords)
    for (std::size_t i = 0; i < r.size(); ++i) {
      std::string b = r[i];
      b.resize(static_cast<std::size_t>(widths[i]), ' ');
      bytes += b;
    }
  bytes += '\x1A';
  tt::write_all(path, bytes);
  return path;
}

TEST(RecordFastPath, FieldReadsAgreeWithFieldValue) {
  test::TempDir dir;
  auto table = DbfTable::open(write_table(dir), OpenMode::Exclusive);
  ASSERT_TRUE(table);
  for (std::uint32_t n = 1; n <= kRecords.size() + 1; ++n) {  // the last one is at end of file
    SCOPED_TRACE("record " + std::to_string(n));
    table->load(n);
    for (int i = 0; i < table->field_count(); ++i) {
      SCOPED_TRACE(table->fields()[static_cast<std::size_t>(i)].name);
      const Value v = table->field_value(i);
      const FieldShape shape = record_field_shape(*table, i);
      EXPECT_EQ(shape.type, v.type());
      std::string scratch;
      if (v.type() == ValueType::Character) {
        EXPECT_EQ(record_field_text(*table, i, scratch), v.text());
      }
      if (v.type() == ValueType::Numeric) {
        const double got = record_field_number(*table, i), want = v.number();
        // The very same double, bit for bit.
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << got << " against " << want;
        EXPECT_EQ(shape.width, v.width());
        EXPECT_EQ(shape.decimals, v.decimals());
      }
      if (v.type() == ValueType::Date) {
        EXPECT_EQ(record_field_date(*table, i), v.date_value());
        const Ymd got = record_field_ymd(*table, i), want = v.date_value().ymd();
        EXPECT_EQ(got.year, want.year);
        EXPECT_EQ(got.month, want.month);
        EXPECT_EQ(got.day, want.day);
      }
    }
  }
}

// The raw record is the buffer the field reads use, and nothing at end of file or in an area
// that is not in use.
TEST(RecordFastPath, RawRecordHoldsTheFieldBytesWhereTheyLie) {
  test::TempDir dir;
  const std::string path = write_table(dir);
  WorkAreas areas;
  ASSERT_TRUE(areas.use(path, OpenMode::Shared));
  TableContext context(areas);
  WorkArea& a = areas.current();
  const int area = areas.selected();
  for (std::uint32_t n = 1; n <= kRecords.size() + 1; ++n) {
    SCOPED_TRACE("record " + std::to_string(n));
    a.go_to(n);
    const std::string_view raw = context.record_raw(area);
    if (n > kRecords.size()) {
      EXPECT_TRUE(raw.empty());
      continue;
    }
    ASSERT_EQ(raw.size(), 1 + 8 + 10 + 8 + 8 + 1u);
    EXPECT_EQ(raw[0], kRecords[n - 1][0][0]);
    for (int i = 0; i < 5; ++i) {
      const FieldRef ref{area, i};
      const std::optional<RawField> f = context.raw_field(ref);
      ASSERT_TRUE(f);
      EXPECT_EQ(f->type, kFields[static_cast<std::size_t>(i)].type);
      EXPECT_EQ(raw.substr(static_cast<std::size_t>(f->offset), static_cast<std::size_t>(f->width)),
                a.table().field_bytes(i));
    }
  }
  EXPECT_TRUE(context.record_raw(area + 1).empty());
  EXPECT_TRUE(context.record_raw(0).empty());
}

TEST(RecordFastPath, FusedFormsAgreeThroughRecordAndTableContexts) {
  test::TempDir dir;
  const std::string path = write_table(dir);
  auto table = DbfTable::open(path, OpenMode::Shared);
  ASSERT_TRUE(table);
  RecordContext record(*table);
  WorkAreas areas;
  ASSERT_TRUE(areas.use(path, OpenMode::Shared));
  TableContext context(areas);
  WorkArea& a = areas.current();
  for (std::uint32_t n = 1; n <= kRecords.size() + 1; ++n) {
    SCOPED_TRACE("record " + std::to_string(n));
    table->load(n);
    a.go_to(n);
    test::expect_agreement(record);
    test::expect_agreement(context);
  }
}

}  // namespace
}  // namespace qv
