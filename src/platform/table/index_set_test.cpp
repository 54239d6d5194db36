// Tests of several indexes kept current together, and of the progress of long table work.
#include "index_set.h"

#include <gtest/gtest.h>

#include "fault.h"
#include "table_check.h"
#include "table_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

using test::TempDir;

// Exercises an IndexSet through the work area that owns it, then the progress callbacks of long
// table operations. Two of the tests load a table with fill, which needs a table open in the
// current area and appends one record for each i from `from` to `to` - 1. Its names follow 7919 *
// i mod 1000, so i = 0, 1, 2 give N0, N919, N838 and keys do not arrive in order. check_index and
// check_table then judge the files, an empty string meaning no problem.
void fill(WorkAreas& areas, int from, int to) {
  for (int i = from; i < to; ++i) {
    ASSERT_TRUE(areas.append_blank());
    areas.current().replace("NAME", Value::character("N" + std::to_string((i * 7919) % 1000)));
    areas.current().replace("QTY", Value::number(i % 97, 5));
  }
}

TEST(IndexSet, EveryIndexFollowsAppendsAndChangesOnce) {
  TempDir dir;
  const std::string table = dir.file("T.DBF");
  DbfTable::create(table, tt::plain_fields());
  {
    // This scope ends the exclusive use before the same table is opened shared below.
    WorkAreas areas;
    ASSERT_TRUE(areas.use(table, OpenMode::Exclusive));
    fill(areas, 0, 50);
    // Both indexes start with 50 entries; the other 250 have to arrive through the set.
    build_index(areas.current(), "NAME", dir.file("BYNAME.NTX"));
    build_index(areas.current(), "QTY", dir.file("BYQTY.NTX"));
  }
  WorkAreas areas;
  ASSERT_TRUE(areas.use(table, OpenMode::Shared));
  // The second spelling of BYNAME is the same file: it must not get every key twice.
  open_indexes(areas.current(),
               {dir.file("BYNAME.NTX"), dir.file("BYQTY"), dir.file("byname.ntx")});
  fill(areas, 50, 300);
  areas.current().go_to(3);
  ASSERT_TRUE(areas.current().lock_record());
  // Sorts before every "N..." name, so record 3, until now N838, must become the first.
  areas.current().replace("NAME", Value::character("AAAA"));
  // Above the largest QTY that fill writes (96), so the key moves in the second index as well.
  areas.current().replace("QTY", Value::number(999, 5));
  areas.current().unlock();

  areas.current().go_top();  // the first index gives the order
  EXPECT_EQ(areas.current().recno(), 3u);
  DbfTable& t = areas.current().table();
  EXPECT_EQ(check_index(t, dir.file("BYNAME.NTX")), "");
  // The second index does not order the area, so this check is what shows that it followed the
  // changes.
  EXPECT_EQ(check_index(t, dir.file("BYQTY.NTX")), "");
}

TEST(IndexSet, AMissingIndexIsAFaultAndLeavesRecordOrder) {
  TempDir dir;
  DbfTable::create(dir.file("T.DBF"), tt::plain_fields());
  WorkAreas areas;
  ASSERT_TRUE(areas.use(dir.file("T.DBF"), OpenMode::Shared));
  // The name fails at stat, before an index object is made.
  EXPECT_THROW(open_indexes(areas.current(), {dir.file("NONE.NTX")}), Fault);
  EXPECT_EQ(areas.current().order(), nullptr);
}

// Each long operation reports rising counts that end at the total.
TEST(TableProgress, IndexCheckAndPackCountUpToTheTotal) {
  TempDir dir;
  const std::string table = dir.file("T.DBF");
  DbfTable::create(table, tt::plain_fields());
  constexpr std::uint64_t kRecords = 10000;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
  const Progress record = [&](std::uint64_t done, std::uint64_t total) {
    seen.emplace_back(done, total);
  };
  // Clears `seen` at the end, so the next operation's counts start from an empty list.
  const auto expect_rising_to = [&](std::uint64_t total, const char* what) {
    ASSERT_GE(seen.size(), 2u) << what;  // more than one block of records
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].second, total) << what;
      if (i > 0) { EXPECT_GT(seen[i].first, seen[i - 1].first) << what; }
    }
    EXPECT_EQ(seen.back().first, total) << what;
    seen.clear();
  };
  {
    WorkAreas areas;
    ASSERT_TRUE(areas.use(table, OpenMode::Exclusive));
    // 10000 records share 1000 names, ten records to a name.
    fill(areas, 0, static_cast<int>(kRecords));
    build_index(areas.current(), "NAME", dir.file("I.NTX"), nullptr, record);
    expect_rising_to(kRecords, "index");
    EXPECT_EQ(check_index(areas.current().table(), dir.file("I.NTX"), nullptr, record), "");
    expect_rising_to(kRecords, "check index");
  }
  EXPECT_EQ(check_table(table, record), "");
  expect_rising_to(kRecords, "check table");
  auto t = DbfTable::open(table, OpenMode::Exclusive);
  ASSERT_TRUE(t);
  t->pack_with_progress(record);
  ASSERT_FALSE(seen.empty());
  // Only the last count is checked for pack, not the total or the rise of each report.
  EXPECT_EQ(seen.back().first, kRecords) << "pack";
}

}  // namespace
}  // namespace qv
