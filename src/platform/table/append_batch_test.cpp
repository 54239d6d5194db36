// Tests of the append batch: blocks under one hold of the append lock, the header's count
// after each block, the table as other openers see it, and character fields moved by name.
#include "append_batch.h"

#include <gtest/gtest.h>

#include "fault.h"
#include "table_check.h"
#include "table_test_util.h"
#include "table_transfer.h"
#include "temp_dir.h"

namespace qv {
namespace {

using qv::test::TempDir;

std::uint32_t header_count(const std::string& path) {
  const std::string bytes = qv::tt::read_all(path);
  std::uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<unsigned char>(bytes[4 + i]);
  return n;
}

TEST(AppendBatch, BlocksUnderOneLockWithTheCountAfterEach) {
  TempDir dir;
  const std::string path = dir.file("B.DBF");
  DbfTable::create(path, qv::tt::plain_fields());
  auto t = DbfTable::open(path, OpenMode::Shared);
  auto other = DbfTable::open(path, OpenMode::Shared);
  constexpr std::uint32_t kRecords = 150000;  // more than two blocks of 1 MB
  std::uint32_t seen_between_blocks = 0;
  {
    AppendBatch batch(*t);
    ASSERT_TRUE(batch.locked());
    EXPECT_FALSE(other->append_blank());  // the append lock is the batch's
    EXPECT_FALSE(AppendBatch(*other).locked());
    std::string r;
    for (std::uint32_t i = 1; i <= kRecords; ++i) {
      batch.blank(r);
      batch.set(r, 0, Value::character("N" + std::to_string(i)));
      batch.set(r, 1, Value::number(i % 1000, 5, 0));
      if (i % 10 == 0) r[0] = '*';
      batch.add(r);
      if (i == kRecords - 1) {
        seen_between_blocks = header_count(path);
        EXPECT_EQ(check_table(path), "");  // a whole table between blocks
      }
    }
    batch.finish();
    EXPECT_EQ(batch.added(), kRecords);
    EXPECT_EQ(batch.last_recno(), kRecords);
  }
  EXPECT_GT(seen_between_blocks, 0u);
  EXPECT_LT(seen_between_blocks, kRecords);
  EXPECT_EQ(header_count(path), kRecords);
  EXPECT_EQ(check_table(path), "");
  EXPECT_EQ(qv::tt::read_all(path).back(), '\x1A');
  EXPECT_EQ(t->recno(), kRecords);
  EXPECT_EQ(t->field_bytes(0), "N150000     ");
  EXPECT_TRUE(t->deleted());
  EXPECT_EQ(t->locked_record(), 0u);
  ASSERT_TRUE(other->append_blank());  // the lock is free again
  EXPECT_EQ(other->recno(), kRecords + 1);
  ASSERT_TRUE(other->load(77));
  EXPECT_EQ(other->field_bytes(0), "N77         ");
  EXPECT_EQ(other->field_bytes(1), "   77");
}

TEST(AppendBatch, RefusesWhatAFieldOrARecordCannotHold) {
  TempDir dir;
  DbfTable::create(dir.file("M.DBF"), qv::tt::sample_fields());
  auto t = DbfTable::open(dir.file("M.DBF"), OpenMode::Exclusive);
  AppendBatch batch(*t);
  std::string r;
  batch.blank(r);
  EXPECT_THROW(batch.set(r, 4, Value::number(1)), Fault);  // memo from a number
  EXPECT_THROW(batch.set(r, 1, Value::number(1e12)), Fault);  // does not fit N(8,2)
  EXPECT_THROW(batch.add("short"), Fault);
  batch.set(r, 4, Value::memo("the memo"));
  batch.add(r);
  batch.finish();
  EXPECT_EQ(t->record_count(), 1u);
  EXPECT_EQ(t->memo_text(4), "the memo");
}

// A character field into a narrower and a wider one: its bytes cut or padded, as a value.
TEST(AppendBatch, CharacterFieldsMovedByName) {
  TempDir dir;
  DbfTable::create(dir.file("S.DBF"), {{"A", 'C', 8, 0, 0}, {"B", 'C', 3, 0, 0}});
  DbfTable::create(dir.file("T.DBF"), {{"B", 'C', 6, 0, 0}, {"A", 'C', 4, 0, 0}});
  auto s = DbfTable::open(dir.file("S.DBF"), OpenMode::Exclusive);
  ASSERT_TRUE(s->append_blank());
  s->replace(0, Value::character("ABCDEFGH"));
  s->replace(1, Value::character("xyz"));
  auto t = DbfTable::open(dir.file("T.DBF"), OpenMode::Exclusive);
  const FieldMap map(*s, *t);
  AppendBatch batch(*t);
  std::string r;
  map.fill(*s, batch, r);
  batch.add(r);
  batch.finish();
  EXPECT_EQ(t->record_bytes(), " xyz   ABCD");
}

}  // namespace
}  // namespace qv
