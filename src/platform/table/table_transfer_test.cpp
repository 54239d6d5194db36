// Tests of transfers: a table with another's fields, records copied by field name with the
// deletion mark, memos into the target's own memo file, append from a file, and the refusal
// to replace a file that is open.
#include "table_transfer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "fault.h"
#include "table_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

using qv::test::TempDir;

TEST(Transfer, CreateLikeCopiesTheFieldsAndRefusesAnOpenFile) {
  TempDir dir;
  DbfTable::create(dir.file("SRC.DBF"), qv::tt::sample_fields());
  WorkAreas w;
  ASSERT_TRUE(w.use(dir.file("SRC")));
  const std::string made = create_like(w, w.current().table(), dir.file("copy"));
  EXPECT_EQ(made, dir.file("copy.DBF"));
  auto t = DbfTable::open(made, OpenMode::Shared);
  ASSERT_EQ(t->field_count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(t->fields()[i].name, qv::tt::sample_fields()[i].name);
    EXPECT_EQ(t->fields()[i].width, qv::tt::sample_fields()[i].width);
    EXPECT_EQ(t->fields()[i].decimals, qv::tt::sample_fields()[i].decimals);
  }
  // The sample fields include the memo field NOTES, so a memo file is created beside the table.
  EXPECT_TRUE(std::filesystem::exists(dir.file("copy.DBT")));
  try {
    // The lower-case name still resolves to SRC.DBF, which area 1 holds.
    create_like(w, w.current().table(), dir.file("src"));
    ADD_FAILURE();
  } catch (const Fault& f) {
    EXPECT_THAT(f.message(), ::testing::HasSubstr("open in work area 1"));
  }
  // t belongs to no work area, so the area check passes and the refusal has to come from create.
  EXPECT_THROW(create_like(w, w.current().table(), dir.file("copy")), Fault);  // t has it open
}

TEST(Transfer, AppendFromMatchesFieldsByNameWithDeletionMarks) {
  TempDir dir;
  // The two tables share B (in different case) and C; A and D have no partner, and the matching
  // fields sit at different positions.
  DbfTable::create(dir.file("A.DBF"),
                   {{"A", 'C', 3, 0, 0}, {"B", 'N', 6, 1, 0}, {"C", 'M', 10, 0, 0}});
  DbfTable::create(dir.file("B.DBF"),
                   {{"b", 'N', 4, 0, 0}, {"C", 'M', 10, 0, 0}, {"D", 'L', 1, 0, 0}});
  {
    auto a = DbfTable::open(dir.file("A.DBF"), OpenMode::Exclusive);
    for (int i = 1; i <= 3; ++i) {
      a->append_blank();
      a->replace(0, Value::character("a" + std::to_string(i)));
      // Gives 10.5, 21.0 and 31.5, so two of the three values need rounding in the target.
      a->replace(1, Value::number(i * 10.5, 6, 1));
      a->replace(2, Value::memo("memo " + std::to_string(i)));
    }
    // The last appended record is still current, so the mark falls on record 3 alone. The block
    // then closes the exclusive open, which would otherwise refuse the append's shared one.
    a->set_deleted(true);
  }
  WorkAreas w;
  ASSERT_TRUE(w.use(dir.file("B")));
  const AppendResult r = append_from(w, dir.file("A"));
  EXPECT_FALSE(r.source_in_use);
  EXPECT_FALSE(r.append_refused);
  EXPECT_EQ(r.appended, 3u);
  WorkArea& b = w.current();
  EXPECT_EQ(b.record_count(), 3u);
  const char* numbers[] = {"  11", "  21", "  32"};  // rounded into N(4,0)
  for (std::uint32_t n = 1; n <= 3; ++n) {
    b.go_to(n);
    EXPECT_EQ(b.table().field_bytes(0), numbers[n - 1]);
    // The text is read through the target's memo file, which shows that the memo was copied and
    // not just its reference.
    EXPECT_EQ(b.field("C").text(), "memo " + std::to_string(n));
    EXPECT_EQ(b.table().field_bytes(2), " ");  // no namesake: stays blank
    EXPECT_EQ(b.deleted(), n == 3);
  }
  // Appending a table to itself takes the records present when it began.
  EXPECT_EQ(append_from(w, dir.file("B")).appended, 3u);
  // The count is taken from the area's open table, which sees the records added by the second
  // append.
  EXPECT_EQ(b.record_count(), 6u);
}

TEST(Transfer, RefusedSourceAndTypeMismatch) {
  TempDir dir;
  DbfTable::create(dir.file("A.DBF"), {{"X", 'C', 3, 0, 0}});
  DbfTable::create(dir.file("B.DBF"), {{"X", 'N', 3, 0, 0}});
  {
    auto a = DbfTable::open(dir.file("A.DBF"), OpenMode::Exclusive);
    // One record is needed for the last check: with an empty source no field would be converted
    // and no Fault raised.
    a->append_blank();
  }
  WorkAreas w;
  ASSERT_TRUE(w.use(dir.file("B")));
  {
    // The exclusive open makes the shared open inside append_from return null. It ends with the
    // block, so the next call gets as far as the records.
    auto holder = DbfTable::open(dir.file("A.DBF"), OpenMode::Exclusive);
    EXPECT_TRUE(append_from(w, dir.file("A")).source_in_use);
  }
  // The names match but the types do not, so the field goes through AppendBatch::set, which
  // refuses a character value for a numeric field.
  EXPECT_THROW(append_from(w, dir.file("A")), Fault);  // C into N
}

TEST(Transfer, CopyRecordIntoANewTable) {
  TempDir dir;
  DbfTable::create(dir.file("S.DBF"), qv::tt::sample_fields());
  WorkAreas w;
  // Exclusive use lets the edits below run without a record lock.
  ASSERT_TRUE(w.use(dir.file("S"), OpenMode::Exclusive));
  ASSERT_TRUE(w.append_blank());
  w.current().replace("NAME", Value::character("kept"));
  w.current().replace("NOTES", Value::memo("memo text"));
  w.current().delete_record();
  const std::string made = create_like(w, w.current().table(), dir.file("T"));
  // Picks the lowest free area, 2, while S stays open in area 1 on its deleted record.
  w.select(0);
  ASSERT_TRUE(w.use(made));
  // copy_record overwrites an existing record, so a blank one is appended first; in shared use the
  // append also locks it.
  ASSERT_TRUE(w.append_blank());
  copy_record(w.area(1).table(), w.current().table());
  w.current().go_top();
  // The lower-case name finds NAME, and the value comes back padded to the field's 12 characters.
  EXPECT_EQ(w.current().field("name").text(), "kept        ");
  EXPECT_EQ(w.current().field("notes").text(), "memo text");
  EXPECT_TRUE(w.current().deleted());
}

}  // namespace
}  // namespace qv
