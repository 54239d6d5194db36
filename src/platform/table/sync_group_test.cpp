// Tests of the group syncs of a batch: a group is synced when it is full or old, and only
// then reads as on the disk.
#include "sync_group.h"

#include <gtest/gtest.h>

#include "os_clock.h"
#include "table_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

TEST(SyncGroup, SyncsWhenFullOrOldAndNotBefore) {
  test::TempDir dir;
  const std::string path = dir.file("T.DBF");
  DbfTable::create(path, tt::plain_fields());
  auto t = DbfTable::open(path, OpenMode::Exclusive);
  VirtualOsClock clock;
  t->set_clock(clock);
  ASSERT_TRUE(t->append_blank());
  const auto change = [&](SyncGroup& g) {
    t->replace(1, Value::number(static_cast<double>(g.pending())));
    return g.add();
  };
  SyncGroup full(*t);
  for (std::uint32_t i = 1; i < SyncGroup::kChanges; ++i) ASSERT_FALSE(change(full)) << i;
  EXPECT_TRUE(t->unsynced());
  EXPECT_TRUE(change(full));
  EXPECT_FALSE(t->unsynced());
  EXPECT_EQ(full.pending(), 0u);

  SyncGroup old(*t);
  EXPECT_FALSE(change(old));
  clock.advance(SyncGroup::kMs - 1);
  EXPECT_FALSE(change(old));
  clock.advance(1);
  EXPECT_TRUE(change(old));  // the first change of the group is kMs old
  EXPECT_FALSE(t->unsynced());

  EXPECT_FALSE(change(old));
  old.sync();
  EXPECT_FALSE(t->unsynced());
  EXPECT_EQ(old.pending(), 0u);
}

}  // namespace
}  // namespace qv
