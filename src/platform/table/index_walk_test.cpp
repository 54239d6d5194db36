// Tests of a long walk in index order under a scan (dump --index): what it reads of the
// table file, within the scan's budget (blocks of records) and past it (windows of the
// walk's next records), and what it sees of another station's appends and key changes while
// it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "index_order.h"
#include "os_fault_hook.h"
#include "record_blocks.h"
#include "temp_dir.h"

namespace qv {
namespace {

using test::TempDir;

constexpr std::uint32_t kRecords = 3000;
// A scan budget below the table's 93 KB of records: the walk reads windows of 1,024 records.
constexpr std::size_t kSmallBudget = 16 * 1024;

// The key of record i: a scramble of i, so that the index order jumps about the file.
std::string key_of(std::uint32_t i) {
  char k[16];
  std::snprintf(k, sizeof k, "K%07u", (i * 7919u) % 10007u);
  return k;
}

struct IndexWalkTest : ::testing::Test {
  void SetUp() override {
    const std::string table = dir.file("WALK.DBF");
    DbfTable::create(table, {{"NAME", 'C', 10, 0, 0}, {"NOTE", 'C', 20, 0, 0}});
    {
      WorkAreas build;
      ASSERT_TRUE(build.use(table, OpenMode::Exclusive));
      for (std::uint32_t i = 1; i <= kRecords; ++i) {
        ASSERT_TRUE(build.append_blank());
        build.current().replace("NAME", Value::character(key_of(i)));
      }
      build_index(build.current(), "NAME", dir.file("WALK"));
    }
    for (WorkAreas* s : {&a, &b}) {
      ASSERT_TRUE(s->use(table, OpenMode::Shared));
      open_index(s->current(), dir.file("WALK.NTX"));
    }
  }
  void TearDown() override { set_os_fault_hook({}); }

  // Record numbers in key order.
  static std::vector<std::uint32_t> model() {
    std::vector<std::uint32_t> order(kRecords);
    std::iota(order.begin(), order.end(), 1u);
    std::sort(order.begin(), order.end(),
              [](std::uint32_t x, std::uint32_t y) { return key_of(x) < key_of(y); });
    return order;
  }

  // Walks station a's area in index order under a scan of `read_ahead`, the table's budget
  // `budget`: the records met (number and bytes), and the reads of the table file made.
  struct Walk {
    std::vector<std::uint32_t> recnos;
    std::vector<std::string> bytes;
    std::uint64_t reads = 0;
  };
  Walk walk(std::size_t budget, std::size_t read_ahead = DbfTable::kReadAhead) {
    const std::string table = dir.file("WALK.DBF");
    Walk w;
    WorkArea& area = a.current();
    area.table().set_scan_budget(budget);
    set_os_fault_hook(
        [&](OsOp op, const std::string& path) {
          if (op == OsOp::Read && path == table) ++w.reads;
          return OsFault{};
        },
        os_op_bit(OsOp::Read));
    {
      WorkArea::Scan scan(area, read_ahead);
      for (area.go_top(); !area.eof(); area.skip()) {
        w.recnos.push_back(area.recno());
        w.bytes.emplace_back(area.table().record_bytes());
      }
    }
    set_os_fault_hook({});
    return w;
  }

  TempDir dir;
  WorkAreas a, b;  // two stations
};

TEST_F(IndexWalkTest, AWalkReadsTheTableFileFarLessOftenThanItHasRecords) {
  const std::string table = dir.file("WALK.DBF");
  std::uint64_t reads = 0, looks = 0;
  set_os_fault_hook(
      [&](OsOp op, const std::string& path) {
        if (path == table) (op == OsOp::Read ? reads : looks) += 1;
        return OsFault{};
      },
      os_op_bit(OsOp::Read) | os_op_bit(OsOp::Stat));
  WorkArea& area = a.current();
  std::vector<std::uint32_t> seen;
  {
    WorkArea::Scan scan(area);
    for (area.go_top(); !area.eof(); area.skip()) {
      seen.push_back(area.recno());
      EXPECT_EQ(area.field("NAME").text(), key_of(area.recno()) + "  ");
    }
  }
  set_os_fault_hook({});
  EXPECT_EQ(seen, model());
  EXPECT_LT(reads, kRecords / 8);
  EXPECT_LT(looks, kRecords / 8);
}

// Past the budget the walk reads its next records a window at a time, in file order: a read
// or two for each window of 1,024 records where the blocks would read each record alone. A
// scan with a read-ahead of its own (a screen of the browse) reads no window. Either way
// the walk meets the same records with the same bytes.
TEST_F(IndexWalkTest, AWalkPastItsBudgetReadsWindowsOfItsNextRecordsInFileOrder) {
  const Walk blocks = walk(RecordBlocks::kBudget);
  const Walk windows = walk(kSmallBudget);
  const Walk screen = walk(kSmallBudget, 4096);
  EXPECT_EQ(blocks.recnos, model());
  EXPECT_EQ(windows.recnos, blocks.recnos);
  EXPECT_EQ(windows.bytes, blocks.bytes);
  EXPECT_EQ(screen.bytes, blocks.bytes);
  EXPECT_LT(windows.reads, 12u);
  EXPECT_GT(screen.reads, kRecords / 2);
}

// Within the budget (blocks of records) and past it (windows of the walk's next records).
struct IndexWalkSharedTest : IndexWalkTest, ::testing::WithParamInterface<std::size_t> {};

INSTANTIATE_TEST_SUITE_P(Budgets, IndexWalkSharedTest,
                         ::testing::Values(RecordBlocks::kBudget, kSmallBudget));

TEST_P(IndexWalkSharedTest, AWalkMeetsWhatAnotherStationAppendsAndChangesWhileItRuns) {
  WorkArea &walker = a.current(), &other = b.current();
  walker.table().set_scan_budget(GetParam());
  const std::vector<std::uint32_t> order = model();
  // Record `moved` is ahead of the walk when its key changes; the walk has read it by then,
  // in its block or in the window of the walk's first 1,024 records.
  const std::uint32_t moved = order[1010];
  std::vector<std::uint32_t> seen;
  std::string appended;
  {
    WorkArea::Scan scan(walker);
    for (walker.go_top(); !walker.eof(); walker.skip()) {
      seen.push_back(walker.recno());
      if (walker.recno() == kRecords + 1) appended = walker.field("NAME").text();
      if (seen.size() != 1000) continue;
      ASSERT_TRUE(b.append_blank());
      other.replace("NAME", Value::character("ZZZ"));
      other.go_to(moved);
      ASSERT_TRUE(other.lock_record());
      other.replace("NAME", Value::character(key_of(moved) + "X"));
      other.unlock();
    }
  }
  ASSERT_EQ(seen.size(), kRecords + 1);
  EXPECT_EQ(seen.back(), kRecords + 1);  // the appended record, past the count at the start
  EXPECT_EQ(appended, "ZZZ       ");
  EXPECT_EQ(std::count(seen.begin(), seen.end(), moved), 1);
  walker.go_to(moved);
  EXPECT_EQ(walker.field("NAME").text(), key_of(moved) + "X ");
}

}  // namespace
}  // namespace qv
