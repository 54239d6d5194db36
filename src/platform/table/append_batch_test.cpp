// Tests of the append batch: blocks under one hold of the append lock, the header's count
// after each block, the table as other openers see it, character fields moved by name, and
// a batch taken back after a failed write.
#include "append_batch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "fault.h"
#include "index_order.h"
#include "index_set.h"
#include "ntx_test_util.h"
#include "os_fault_hook.h"
#include "table_check.h"
#include "table_test_util.h"
#include "table_transfer.h"
#include "temp_dir.h"
#include "work_areas.h"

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

// A table built whole in a work folder (durable_replace syncs it before it is put in place)
// skips the syncs of its blocks; any other table syncs each block's records, then its count.
TEST(AppendBatch, ATableBuiltWholeSkipsTheSyncsOfItsBlocks) {
  for (const bool built : {false, true}) {
    TempDir dir;
    const std::string path = dir.file("B.DBF");
    DbfTable::create(path, qv::tt::plain_fields());
    auto t = DbfTable::open(path, OpenMode::Exclusive);
    if (built) t->skip_append_syncs();
    int syncs = 0;
    set_os_fault_hook(
        [&](OsOp op, const std::string&) { return op == OsOp::Sync ? ++syncs, 0 : 0; });
    {
      AppendBatch batch(*t);
      std::string r;
      for (std::uint32_t i = 1; i <= 150000; ++i) {  // three blocks of a megabyte at most
        batch.blank(r);
        batch.set(r, 0, Value::character("N" + std::to_string(i)));
        batch.add(r);
      }
      batch.finish();
    }
    set_os_fault_hook(nullptr);
    EXPECT_EQ(syncs, built ? 0 : 6) << (built ? "built whole" : "in place");
    EXPECT_EQ(t->record_count(), 150000u);
    t->close();
    EXPECT_EQ(check_table(path), "");
  }
}

// A batch of records with memos syncs the memo file once before each block of records
// that points into it, not once for every memo.
TEST(AppendBatch, MemosOfABlockShareOneSyncBeforeItsRecords) {
  TempDir dir;
  const std::string path = dir.file("M.DBF");
  DbfTable::create(path, qv::tt::sample_fields());
  auto t = DbfTable::open(path, OpenMode::Exclusive);
  std::vector<OsEvent> events;
  set_os_recorder([&](const OsEvent& e) { events.push_back(e); });
  {
    AppendBatch batch(*t);
    std::string r;
    for (int i = 1; i <= 1000; ++i) {
      batch.blank(r);
      batch.set(r, 4, Value::memo("memo " + std::to_string(i)));
      batch.add(r);
    }
    batch.finish();
  }
  set_os_recorder(nullptr);
  const auto is_memo = [](const OsEvent& e) { return e.path.ends_with(".DBT"); };
  int memo_syncs = 0;
  bool memo_synced = false, records_after_sync = true;
  for (const OsEvent& e : events) {
    if (e.op == OsOp::Sync && is_memo(e)) ++memo_syncs, memo_synced = true;
    if (e.op == OsOp::Write && is_memo(e)) memo_synced = false;
    if (e.op == OsOp::Write && e.path == path && e.offset >= t->header().header_length)
      records_after_sync = records_after_sync && memo_synced;
  }
  EXPECT_EQ(memo_syncs, 1);
  EXPECT_TRUE(records_after_sync) << "a record written before the memos it points at synced";
  EXPECT_EQ(t->record_count(), 1000u);
  t->load(1000);
  EXPECT_EQ(t->memo_text(4), "memo 1000");
  t->close();
  EXPECT_EQ(check_table(path), "");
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

// A table with memos and two indexes, its header dated long ago (so that a date put back
// shows), and what its files hold.
struct Withdrawn {
  static constexpr const char* kFiles[] = {"T.DBF", "T.DBT"};
  static constexpr const char* kIndexes[] = {"BYNAME.NTX", "BYAMOUNT.NTX"};

  static void make(const TempDir& dir) {
    DbfTable::create(dir.file("T.DBF"), qv::tt::sample_fields());
    WorkAreas areas;
    ASSERT_TRUE(areas.use(dir.file("T.DBF"), OpenMode::Exclusive));
    for (int i = 1; i <= 5; ++i) {
      ASSERT_TRUE(areas.append_blank());
      areas.current().replace("NAME", Value::character("OLD" + std::to_string(i)));
      areas.current().replace("AMOUNT", Value::number(i * 10, 8, 2));
      areas.current().replace("NOTES", Value::memo("old memo " + std::to_string(i)));
    }
    build_index(areas.current(), "NAME", dir.file(kIndexes[0]));
    build_index(areas.current(), "AMOUNT", dir.file(kIndexes[1]));
    areas.close_all();
    std::string bytes = qv::tt::read_all(dir.file("T.DBF"));
    bytes.replace(1, 3, "\x63\x01\x02");
    qv::tt::write_all(dir.file("T.DBF"), bytes);
  }

  struct Files {
    std::vector<std::string> bytes;
    std::vector<std::vector<qv::ntx_test::Entry>> entries;
    bool operator==(const Files&) const = default;
  };
  static Files files(const TempDir& dir) {
    Files f;
    for (const char* name : kFiles) f.bytes.push_back(qv::tt::read_all(dir.file(name)));
    for (const char* name : kIndexes)
      f.entries.push_back(qv::ntx_test::walk_file(dir.file(name)).entries);
    return f;
  }

  static inline int writes = 0;  // counted by the tests' fault hooks
  static inline int writes_to_finish = 0;  // the writes of the batch itself (not of the close)

  // Six records, every other one with a memo, through a batch on the table opened shared
  // (with its indexes when `indexed`); the batch is taken back when anything fails. Returns
  // whether it failed, and in `memo_back` what withdraw said.
  static bool append(const TempDir& dir, bool indexed, bool& memo_back) {
    WorkAreas areas;
    EXPECT_TRUE(areas.use(dir.file("T.DBF"), OpenMode::Shared));
    if (indexed) open_indexes(areas.current(), {dir.file(kIndexes[0]), dir.file(kIndexes[1])});
    AppendBatch batch(areas.current().table());
    EXPECT_TRUE(batch.locked());
    try {
      std::string r;
      for (int i = 1; i <= 6; ++i) {
        batch.blank(r);
        batch.set(r, 0, Value::character("NEW" + std::to_string(i)));
        batch.set(r, 1, Value::number(i, 8, 2));
        if (i % 2 == 1) batch.set(r, 4, Value::memo(std::string(600, 'm')));
        batch.add(r);
      }
      batch.finish();
      writes_to_finish = writes;
      return false;
    } catch (const Fault&) {
      set_os_fault_hook(nullptr);
      memo_back = batch.withdraw();
      return true;
    }
  }
};

// A write refused at every point of the batch, the block writes of a batch without an index
// and the index commits before them with indexes alike: the batch taken back leaves the table
// and the memo file byte for byte as they were and each index with the entries it had.
TEST(AppendBatch, WithdrawnAfterAFailedWriteLeavesEveryFileAsItWas) {
  TempDir pristine;
  Withdrawn::make(pristine);
  const Withdrawn::Files before = Withdrawn::files(pristine);
  for (const bool indexed : {false, true}) {
    int& writes = Withdrawn::writes;
    writes = 0;
    {
      TempDir dir;
      for (const auto& e : std::filesystem::directory_iterator(pristine.path()))
        std::filesystem::copy_file(e.path(), dir.file(e.path().filename().string()));
      set_os_fault_hook(
          [&](OsOp op, const std::string&) { return op == OsOp::Write ? ++writes, 0 : 0; });
      bool memo_back = false;
      EXPECT_FALSE(Withdrawn::append(dir, indexed, memo_back));
      set_os_fault_hook(nullptr);
    }
    const int batch_writes = Withdrawn::writes_to_finish;
    ASSERT_GT(batch_writes, indexed ? 10 : 4);
    for (int failing = 1; failing <= batch_writes; ++failing) {
      SCOPED_TRACE(std::string(indexed ? "indexed" : "plain") + ", write " +
                   std::to_string(failing));
      TempDir dir;
      for (const auto& e : std::filesystem::directory_iterator(pristine.path()))
        std::filesystem::copy_file(e.path(), dir.file(e.path().filename().string()));
      writes = 0;
      set_os_fault_hook([&](OsOp op, const std::string&) {
        return op == OsOp::Write && ++writes == failing ? ENOSPC : 0;
      });
      bool memo_back = false;
      ASSERT_TRUE(Withdrawn::append(dir, indexed, memo_back));
      set_os_fault_hook(nullptr);
      Withdrawn::Files after = Withdrawn::files(dir);
      EXPECT_EQ(after.bytes[0], before.bytes[0]);
      EXPECT_EQ(after.bytes[1], before.bytes[1]);
      EXPECT_EQ(after.entries, before.entries);
      EXPECT_TRUE(memo_back);
      auto t = DbfTable::open(dir.file("T.DBF"), OpenMode::Shared);
      EXPECT_EQ(check_table(dir.file("T.DBF")), "");
      for (const char* index : Withdrawn::kIndexes) EXPECT_EQ(check_index(*t, dir.file(index)), "");
    }
  }
}

}  // namespace
}  // namespace qv
