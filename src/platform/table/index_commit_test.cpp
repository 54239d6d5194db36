// A table change and its index change as one step: every index write failing in turn (as a
// kill and as a full disk) and the table write failing after the index change, each time
// the table and the index agree; a batch's blocks of appends one index commit each, through
// every write failing in turn too; a stale index is a fault naming it and the record, never
// an endless or short walk; another station's held index lock costs a reader nothing and a
// writer one wait; a record read just before another station's whole key change is looked up
// again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "append_batch.h"
#include "change_batch.h"
#include "fault.h"
#include "index_order.h"
#include "ntx_build.h"
#include "ntx_fault_test_util.h"
#include "ntx_index.h"
#include "ntx_test_util.h"
#include "table_check.h"
#include "table_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

using ntx_test::FailingWrites;
using ntx_test::Failure;
using test::TempDir;

// 40 records, names in no order, and an index of max 4 keys a page over NAME: a key change
// or an append splits and merges pages up to the root.
struct Files {
  TempDir dir;
  std::string table = dir.file("PEOPLE.DBF"), index = dir.file("NAMES.NTX");
  Files() {
    DbfTable::create(table, tt::plain_fields());
    auto t = DbfTable::open(table, OpenMode::Exclusive);
    for (int r = 1; r <= 40; ++r) {
      t->append_blank();
      t->replace(0, Value::character("N" + std::to_string(r * 17 % 41)));
    }
    NtxKeyList keys(12);
    for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
      t->load(r);
      keys.add(t->field_bytes(0), r);
    }
    t->close();
    NtxBuildOptions options{"NAME"};
    options.max_items = 4;
    build_ntx(index, options, keys);
  }
  void save() {
    for (const std::string& f : {table, index})
      std::filesystem::copy_file(f, f + ".saved",
                                 std::filesystem::copy_options::overwrite_existing);
  }
  void restore() {
    for (const std::string& f : {table, index})
      std::filesystem::copy_file(f + ".saved", f,
                                 std::filesystem::copy_options::overwrite_existing);
  }
  std::string check() {
    auto t = DbfTable::open(table, OpenMode::Shared);
    return check_index(*t, index);
  }
};

struct Station {
  WorkAreas areas;
  explicit Station(const Files& f) {
    EXPECT_TRUE(areas.use(f.table, OpenMode::Shared));
    open_index(areas.current(), f.index);
  }
  WorkArea& area() { return areas.current(); }
  void rename(std::uint32_t recno, const std::string& name) {
    area().go_to(recno);
    ASSERT_TRUE(area().lock_record());
    area().replace("NAME", Value::character(name));
    area().unlock();
  }
  void append(const std::string& name) {
    ASSERT_TRUE(areas.append_blank());
    area().replace("NAME", Value::character(name));
    area().unlock();
  }
};

class IndexWriteFailing : public ::testing::TestWithParam<Failure> {};
class BatchWriteFailing : public ::testing::TestWithParam<Failure> {};

// The name of the i-th record a batch appends: 150 names in no order, each coming back
// (duplicates, among themselves and of the table's keys).
std::string batch_name(std::uint32_t i) { return "N" + std::to_string(i * 7919 % 150); }

// Appends `records` records through one batch of blocks of `block` records. A Fault from
// add or finish is thrown on, as a process that stops there.
void append_batch(Station& s, std::uint32_t records, std::uint32_t block) {
  AppendBatch batch(s.area().table(), block);
  std::string r;
  for (std::uint32_t i = 1; i <= records; ++i) {
    batch.blank(r);
    batch.set(r, 0, Value::character(batch_name(i)));
    batch.add(r);
  }
  batch.finish();
}

std::uint16_t index_version(const std::string& index) {
  return static_cast<std::uint16_t>(ntx_test::le16(ntx_test::read_bytes(index), 2));
}

// A virtual clock that asks `step_in` each time its time is read (every wait of the index
// and of its table starts so), until it answers true: a way to run another station's change
// at the moment this station starts one of its looks at the index.
class SteppingClock final : public OsClock {
 public:
  std::function<bool()> step_in;
  std::int64_t now_ms() override {
    if (step_in && step_in()) step_in = nullptr;
    return now_;
  }
  void sleep_ms(int ms) override { now_ += ms; }

 private:
  std::int64_t now_ = 0;
};

TEST_P(IndexWriteFailing, LeavesTableAndIndexAgreeing) {
  Files f;
  const std::function<void(Station&)> edits[] = {
      [](Station& s) { s.rename(7, "A FIRST"); }, [](Station& s) { s.rename(3, "ZZ LAST"); },
      [](Station& s) { s.append("M MIDDLE"); }, [](Station& s) { s.rename(12, "N12"); }};
  int points = 0;
  for (const auto& edit : edits) {
    f.save();
    int writes = 0;
    {
      Station s(f);
      FailingWrites count(f.index, 0, GetParam());
      edit(s);
      writes = count.writes();
    }
    ASSERT_EQ(f.check(), "");
    for (int k = 1; k <= writes; ++k) {
      f.restore();
      {
        Station s(f);
        FailingWrites fail(f.index, k, GetParam());
        EXPECT_THROW(edit(s), Fault) << "write " << k;
      }
      ++points;
      ASSERT_EQ(f.check(), "") << "write " << k << " of " << writes;
      Station again(f);
      edit(again);
      ASSERT_EQ(f.check(), "") << "the edit made after write " << k << " failed";
    }
  }
  std::printf("%d failure points, the table and index agreeing at each\n", points);
}

INSTANTIATE_TEST_SUITE_P(Failures, IndexWriteFailing,
                         ::testing::Values(Failure::Kill, Failure::FullDisk), [](const auto& p) {
                           return p.param == Failure::Kill ? "Kill" : "FullDisk";
                         });

// A batch larger than one block: each block's keys go in with one commit (the version moves
// once a block), duplicates each under its own record, splits up to a new root, and the
// pages the blocks free are used again by the next block, the last block's given back at the
// end: none is lost.
TEST(IndexCommit, ABatchPutsEachBlockOfKeysInWithOneCommit) {
  Files f;
  const ntx_test::Walked before = ntx_test::walk_file(f.index);
  const std::uint16_t version = index_version(f.index);
  {
    Station s(f);
    append_batch(s, 600, 128);  // 5 blocks, the last of 88
  }
  EXPECT_EQ(f.check(), "");
  // One commit a block, and one at the end that gives back the pages the last block freed.
  EXPECT_EQ(index_version(f.index), static_cast<std::uint16_t>(version + 6));
  const ntx_test::Walked after = ntx_test::walk_file(f.index);
  std::vector<ntx_test::Entry> expected = before.entries;
  for (std::uint32_t i = 1; i <= 600; ++i) {
    std::string key = batch_name(i);
    key.resize(12, ' ');
    expected.emplace_back(key, 40 + i);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(after.entries, expected);
  EXPECT_GT(after.depth, before.depth);  // 640 keys do not fit three levels of 4 a page
  auto t = DbfTable::open(f.table, OpenMode::Shared);
  NtxIndex index(f.index, NtxUse::Shared);
  const NtxCheckReport report = index.check();
  const std::uint64_t file_pages = std::filesystem::file_size(f.index) / 1024 - 1;
  const std::uint64_t lost = file_pages - report.pages - report.free_pages - report.spare_pages;
  EXPECT_EQ(lost, 0u) << file_pages << " pages in the file, " << report.pages << " in the tree";
}

// The pages of the file: the tree's, the free list's, the spare pages and the pages of the
// last commit's list intent; the rest are lost.
std::uint64_t lost_pages(const std::string& path, const NtxCheckReport& r) {
  return std::filesystem::file_size(path) / 1024 - 1 - r.pages - r.free_pages - r.spare_pages -
         r.intent_pages;
}

// A change batch of 30 key changes: one commit, whose intent another open reads as a list of
// every record with its new key and never as a single record's; the list's pages are apart
// from the tree, and once the batch is finished none is lost.
TEST(IndexCommit, AChangeBatchListsItsRecordsWithOneCommitAndLosesNoPage) {
  Files f;
  const std::uint16_t version = index_version(f.index);
  Station s(f);
  ChangeBatch batch(s.area().table());
  std::vector<ntx::ListedRecord> listed;
  for (std::uint32_t r = 1; r <= 30; ++r) {
    ASSERT_TRUE(batch.try_lock(r));
    const std::string name = "Z" + std::to_string(r);
    batch.set(r, 0, Value::character(name));
    listed.push_back({r, name + std::string(12 - name.size(), ' ')});
  }
  batch.commit();
  EXPECT_EQ(index_version(f.index), static_cast<std::uint16_t>(version + 1));
  EXPECT_EQ(f.check(), "");
  {
    NtxIndex other(f.index, NtxUse::Shared);
    EXPECT_FALSE(other.unfinished_change().has_value());
    std::vector<ntx::ListedRecord> got = other.unfinished_list().value();
    std::sort(got.begin(), got.end(),
              [](const auto& a, const auto& b) { return a.recno < b.recno; });
    EXPECT_EQ(got, listed);
    const NtxCheckReport report = other.check();
    EXPECT_EQ(report.intent_pages, 1u);
    EXPECT_EQ(lost_pages(f.index, report), 0u);
  }
  batch.finish();
  NtxIndex after(f.index, NtxUse::Shared);
  const NtxCheckReport report = after.check();
  EXPECT_FALSE(after.unfinished_list().has_value());
  EXPECT_EQ(report.intent_pages, 0u);
  EXPECT_EQ(lost_pages(f.index, report), 0u);
  EXPECT_EQ(f.check(), "");
}

// Every write of a batch of three blocks failing in turn (blocks that free more pages than
// the commit block lists, so that later blocks write pages carried from earlier ones), index and table writes alike, as
// a kill (that write and every later one fail) and as a full disk (every write from that one
// on fails, the index's undo too): each time, once the next open has put back a block whose
// table write failed, the table holds whole blocks only and the index agrees with it, and
// the batch made again gives the whole new one.
TEST_P(BatchWriteFailing, LeavesWholeBlocksAndAnAgreeingIndex) {
  Files f;
  f.save();
  int points = 0;
  for (const std::string* counted : {&f.index, &f.table}) {
    int writes = 0;
    {
      Station s(f);
      FailingWrites count(*counted, 0, GetParam());
      append_batch(s, 300, 100);
      writes = count.writes();
    }
    ASSERT_EQ(f.check(), "");
    for (int k = 1; k <= writes; ++k) {
      f.restore();
      {
        Station s(f);
        FailingWrites fail(*counted, k, GetParam());
        try {
          append_batch(s, 300, 100);
          // Only a write of the pages given back at the end fails without a Fault.
          EXPECT_EQ(s.area().table().record_count(), 340u) << "write " << k;
        } catch (const Fault&) {}
      }
      ++points;
      Station again(f);  // the open puts back a block whose table write never came
      ASSERT_EQ(f.check(), "") << *counted << ", write " << k << " of " << writes;
      // (A table write failing with its undo may leave the table's count or end mark behind
      // its records, which its count from the file size reads past: the table's own matter.)
      if (counted == &f.index) { ASSERT_EQ(check_table(f.table), "") << "write " << k; }
      const std::uint32_t added = again.area().table().record_count() - 40;
      EXPECT_EQ(added % 100, 0u) << added;
      append_batch(again, 300, 100);
      ASSERT_EQ(f.check(), "") << "the batch made after write " << k << " failed";
    }
    f.restore();
  }
  std::printf("%d failure points, whole blocks and an agreeing index at each\n", points);
}

INSTANTIATE_TEST_SUITE_P(Failures, BatchWriteFailing,
                         ::testing::Values(Failure::Kill, Failure::FullDisk), [](const auto& p) {
                           return p.param == Failure::Kill ? "Kill" : "FullDisk";
                         });

// The index change is made first; when the table write then fails (here the disk is full
// for the table), the index is put back, and the table and index still agree.
TEST(IndexCommit, ATableWriteThatFailsPutsTheIndexBack) {
  Files f;
  {
    Station s(f);
    FailingWrites full(f.table, 1, Failure::FullDisk, true);
    EXPECT_THROW(s.rename(5, "A FIRST"), Fault);
    EXPECT_THROW(s.append("B NEW"), Fault);
  }
  EXPECT_EQ(f.check(), "");
  Station s(f);
  s.rename(5, "A FIRST");
  s.area().go_top();
  EXPECT_EQ(s.area().recno(), 5u);
  EXPECT_EQ(f.check(), "");
}

// A writer killed after its index change and before its table write leaves the index one
// change ahead of the table. The next station that meets it (a walk, a change, an open)
// puts the index back, so table and index agree again.
TEST(IndexCommit, AWriterKilledBetweenIndexAndTableIsPutRightByTheNext) {
  const std::function<void(Station&)> reader = [](Station& s) {
    for (s.area().go_top(); !s.area().eof(); s.area().skip()) {}
  };
  const std::function<void(Station&)> writer = [](Station& s) { s.rename(20, "B OTHER"); };
  const std::function<void(Station&)> kills[] = {[](Station& s) { s.rename(5, "A KILLED"); },
                                                 [](Station& s) { s.append("A KILLED"); }};
  for (const auto& kill : kills) {
    for (const auto* next : {&reader, &writer, static_cast<decltype(&reader)>(nullptr)}) {
      Files f;
      Station survivor(f);
      survivor.area().go_top();
      {
        Station dying(f);
        FailingWrites die(f.table, 1, Failure::Kill);
        EXPECT_THROW(kill(dying), Fault);
      }
      EXPECT_NE(f.check(), "") << "the index is ahead of the table";
      if (next) {
        (*next)(survivor);
      } else {
        Station fresh(f);  // an open puts it right
      }
      EXPECT_EQ(f.check(), "");
      reader(survivor);
    }
  }
}

// A table changed while its index was not open (another program, or the index question
// answered No): walks end with a fault naming the index and the record, a key change of
// the record faults the same way and adds no entry, and check names it.
TEST(IndexCommit, AStaleIndexIsAFaultNamingTheIndexAndTheRecord) {
  Files f;
  {
    WorkAreas plain;
    ASSERT_TRUE(plain.use(f.table, OpenMode::Shared));
    plain.current().go_to(9);
    ASSERT_TRUE(plain.current().lock_record());
    plain.current().replace("NAME", Value::character("N999"));
  }
  const auto index_bytes = tt::read_all(f.index);
  Station s(f);
  auto expect_stale = [&](const std::function<void()>& run) {
    try {
      run();
      ADD_FAILURE() << "no fault";
    } catch (const Fault& e) {
      const std::string m = e.message();
      EXPECT_NE(m.find(f.index), std::string::npos) << m;
      EXPECT_NE(m.find("record 9 "), std::string::npos) << m;
      EXPECT_NE(m.find("build"), std::string::npos) << m;
    }
  };
  expect_stale([&] {
    for (s.area().go_top(); !s.area().eof(); s.area().skip()) {}
  });
  expect_stale([&] {
    for (s.area().go_bottom(); !s.area().bof(); s.area().skip(-1)) {}
  });
  expect_stale([&] { s.rename(9, "A MOVED"); });
  EXPECT_EQ(tt::read_all(f.index), index_bytes) << "the index was changed";
  EXPECT_NE(f.check().find("record 9"), std::string::npos);
}

// Another station holds the index lock: reading the index and checking it go on at once;
// a key change waits out the busy timeout once and is then "index busy", with nothing
// written.
TEST(IndexCommit, AHeldIndexLockCostsAReaderNothingAndAWriterOneWait) {
  Files f;
  NtxIndex holder(f.index, NtxUse::Shared);
  ASSERT_EQ(holder.reserve(), ChangeResult::Done);
  VirtualOsClock clock;
  Station s(f);
  s.area().table().set_clock(clock);
  std::size_t walked = 0;
  for (s.area().go_top(); !s.area().eof(); s.area().skip()) ++walked;
  EXPECT_EQ(walked, 40u);
  EXPECT_EQ(check_index(s.area().table(), f.index), "");
  EXPECT_EQ(clock.slept_ms(), 0);
  index_order(s.area())->set_busy_timeout_ms(500);
  s.area().go_to(4);
  ASSERT_TRUE(s.area().lock_record());
  try {
    s.area().replace("NAME", Value::character("A BUSY"));
    ADD_FAILURE() << "no fault";
  } catch (const Fault& e) { EXPECT_EQ(std::string(e.message()), "index busy: " + f.index); }
  EXPECT_GE(clock.slept_ms(), 500);
  EXPECT_LE(clock.slept_ms(), 520);
  holder.cancel_reservation();
  EXPECT_EQ(f.check(), "");
}

// A reader whose record is stale looks it up again: it reads the record afresh, and another
// station changes that record's key again, index and table, before the reader's look at the
// index. The look found nothing with no writer left, yet it is no out-of-date index: a change
// was committed during it, so the reader looks once more and finds the record's entry.
TEST(IndexCommit, ARecordReadJustBeforeAnotherStationsWholeKeyChangeIsLookedUpAgain) {
  Files f;
  Station writer(f);
  SteppingClock clock;
  WorkAreas areas;
  ASSERT_TRUE(areas.use(f.table, OpenMode::Shared));
  WorkArea& reader = areas.current();
  reader.table().set_clock(clock);  // before the index opens, so the index waits on it too
  open_index(reader, f.index);
  reader.go_to(9);
  writer.rename(9, "B MID");  // the reader's buffer still holds the old key
  clock.step_in = [&] {
    if (reader.table().field_value(0).text().rfind("B MID", 0) != 0) return false;
    writer.rename(9, "B NEW");  // between the reader's fresh read and its look at the index
    return true;
  };
  reader.skip();
  EXPECT_FALSE(clock.step_in) << "the other station's change was never run";
  writer.area().go_top();
  ASSERT_EQ(writer.area().recno(), 9u);
  writer.area().skip();
  EXPECT_EQ(reader.recno(), writer.area().recno()) << "the step from record 9's entry";
  EXPECT_EQ(f.check(), "");
}

}  // namespace
}  // namespace qv
