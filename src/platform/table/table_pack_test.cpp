// Tests of pack and zap: live records kept in order, the memo file compacted, exclusive use
// required, and a process killed at every step leaving the old table or the new one whole.
#include "table_pack.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dbf_table.h"
#include "fault.h"
#include "ofd_lock.h"
#include "os_clock.h"
#include "os_fault_hook.h"
#include "table_check.h"
#include "table_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

using qv::test::TempDir;

// Six records R1..R6 with memos M1..M6 (R3 and R5 marked deleted; R2's memo changed once,
// so its old blocks are garbage a pack drops).
std::string make_table(const TempDir& dir) {
  const std::string p = dir.file("P.DBF");
  DbfTable::create(p, qv::tt::sample_fields());
  auto t = DbfTable::open(p, OpenMode::Exclusive);
  for (int i = 1; i <= 6; ++i) {
    t->append_blank();
    t->replace(0, Value::character("R" + std::to_string(i)));
    t->replace(4, Value::memo("M" + std::to_string(i) + std::string(600, '.')));
    if (i == 3 || i == 5) t->set_deleted(true);
  }
  t->load(2);
  t->replace(4, Value::memo("M2 changed"));
  return p;
}

std::vector<std::string> contents(const std::string& p) {
  auto t = DbfTable::open(p, OpenMode::Shared);
  std::vector<std::string> out;
  for (std::uint32_t n = 1; t->load(n); ++n)
    out.push_back((t->deleted() ? "*" : "") + t->field_value(0).text().substr(0, 2) + " " +
                  t->field_value(4).text().substr(0, 3));
  return out;
}

const std::vector<std::string> kOld = {"R1 M1.", "R2 M2 ",  "*R3 M3.",
                                       "R4 M4.", "*R5 M5.", "R6 M6."};
const std::vector<std::string> kNew = {"R1 M1.", "R2 M2 ", "R4 M4.", "R6 M6."};

TEST(Pack, KeepsLiveRecordsInOrderAndCompactsTheMemoFile) {
  TempDir dir;
  const std::string p = make_table(dir);
  ASSERT_EQ(contents(p), kOld);
  const auto memo_before = std::filesystem::file_size(dir.file("P.DBT"));
  namespace fs = std::filesystem;
  const auto perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                     fs::perms::others_write;
  fs::permissions(p, perms);
  {
    auto t = DbfTable::open(p, OpenMode::Exclusive);
    t->pack();
    EXPECT_EQ(t->record_count(), 4u);
    EXPECT_EQ(t->recno(), 1u);
    t->load(4);  // the packed table stays open and writable
    t->replace(0, Value::character("R6 again"));
    EXPECT_EQ(DbfTable::open(p, OpenMode::Shared), nullptr);  // still exclusive
  }
  std::vector<std::string> expected = kNew;
  expected[3] = "R6 M6.";
  EXPECT_EQ(contents(p), expected);
  // 3 records of two blocks, "M2 changed" in one, and the header block.
  EXPECT_EQ(std::filesystem::file_size(dir.file("P.DBT")), 8u * 512);
  EXPECT_LT(std::filesystem::file_size(dir.file("P.DBT")), memo_before);
  EXPECT_EQ(fs::status(p).permissions(), perms);
  const std::string bytes = qv::tt::read_all(p);
  EXPECT_EQ(bytes.size(), 193u + 4 * 40 + 1);
  EXPECT_EQ(bytes.back(), 0x1A);
  EXPECT_EQ(bytes[4], 4);
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_THAT(e.path().string(), ::testing::Not(::testing::HasSubstr(".qv")));
}

// A packed table holds only ' ' and '*' as deletion flags and upper-case field names, as the
// format writes them, whatever another program left in the old one.
TEST(Pack, WritesBlankFlagsForLiveRecordsAndUpperCaseNames) {
  TempDir dir;
  const std::string p = make_table(dir);
  std::string bytes = qv::tt::read_all(p);
  const std::size_t header = 193, length = 40;
  const char odd[] = {'\0', '\x1A', 'D'};  // records 1, 2 and 4 (3 and 5 are deleted)
  const std::uint32_t odd_records[] = {1, 2, 4};
  for (int i = 0; i < 3; ++i) bytes[header + (odd_records[i] - 1) * length] = odd[i];
  ASSERT_EQ(bytes.compare(32, 4, "NAME"), 0);
  bytes.replace(32, 4, "name");
  qv::tt::write_all(p, bytes);
  DbfTable::open(p, OpenMode::Exclusive)->pack();
  const std::string packed = qv::tt::read_all(p);
  ASSERT_EQ(packed[4], 4);
  for (std::size_t r = 0; r < 4; ++r) EXPECT_EQ(packed[header + r * length], ' ') << r;
  EXPECT_EQ(packed.compare(32, 5, std::string("NAME\0", 5)), 0);
  EXPECT_EQ(check_table(p), "");
  EXPECT_EQ(contents(p), kNew);
}

TEST(Pack, ZapKeepsTheFieldsAndNoRecords) {
  TempDir dir;
  const std::string p = make_table(dir);
  auto t = DbfTable::open(p, OpenMode::Exclusive);
  t->zap();
  EXPECT_EQ(t->record_count(), 0u);
  EXPECT_FALSE(t->at_record());
  EXPECT_EQ(t->field_count(), 5);
  ASSERT_TRUE(t->append_blank());
  t->replace(4, Value::memo("after zap"));
  t.reset();
  EXPECT_EQ(contents(p), std::vector<std::string>{"   aft"});
  EXPECT_EQ(std::filesystem::file_size(dir.file("P.DBT")), 2u * 512);
}

TEST(Pack, RequiresExclusiveUse) {
  TempDir dir;
  const std::string p = make_table(dir);
  auto t = DbfTable::open(p, OpenMode::Shared);
  for (auto op : {&DbfTable::pack, &DbfTable::zap}) {
    try {
      ((*t).*op)();
      ADD_FAILURE();
    } catch (const Fault& f) { EXPECT_STREQ(f.message(), "exclusive required"); }
  }
  EXPECT_EQ(contents(p), kOld);
}

// A pack that the system refuses part-way (a full disk, a failed fsync or rename) is a
// Fault that leaves the old table, open and usable, and no new files beside it.
TEST(Pack, AFailedWriteSyncOrRenameLeavesTheOldTable) {
  for (const OsOp failing : {OsOp::Write, OsOp::Sync, OsOp::Rename}) {
    SCOPED_TRACE(static_cast<int>(failing));
    TempDir dir;
    const std::string p = make_table(dir);
    auto t = DbfTable::open(p, OpenMode::Exclusive);
    set_os_fault_hook([&](OsOp op, const std::string& path) {
      return op == failing && path.find("/.qv") != std::string::npos ? ENOSPC : 0;
    });
    EXPECT_THROW(t->pack(), Fault);
    set_os_fault_hook(nullptr);
    EXPECT_EQ(t->record_count(), 6u);
    t->load(1);
    t->replace(0, Value::character("X1"));
    t.reset();
    std::vector<std::string> expected = kOld;
    expected[0] = "X1 M1.";
    EXPECT_EQ(contents(p), expected);
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      EXPECT_THAT(e.path().string(), ::testing::Not(::testing::HasSubstr(".qv")));
  }
}

void exit_at_step(int step);
int g_kill_step = -1;
void exit_at_step(int step) {
  if (step == g_kill_step) _exit(0);
}

// A pack (or zap) of `p` in a process of its own, killed at `step` of the rewrite; true when
// it ended there.
bool killed_at_step(const std::string& p, int step, bool zap) {
  const pid_t child = fork();
  if (child == 0) {
    g_kill_step = step;
    DbfTable::set_rewrite_hook(exit_at_step);
    auto t = DbfTable::open(p, OpenMode::Exclusive);
    zap ? t->zap() : t->pack();
    _exit(3);  // not reached
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Pack, ANewTableOfTheSameNameIsNotReplacedByLeftovers) {
  TempDir dir;
  const std::string p = make_table(dir);
  qv::tt::write_all(rewrite_commit_name(p), qv::tt::read_all(p));  // as if a pack was cut short
  DbfTable::create(p, qv::tt::sample_fields());
  EXPECT_EQ(contents(p), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(rewrite_commit_name(p)));
}

TEST(Pack, KilledAtAnyStepLeavesOldOrNewWhole) {
  for (bool zap : {false, true}) {
    for (int step = 0; step <= 4; ++step) {
      TempDir dir;
      const std::string p = make_table(dir);
      ASSERT_TRUE(killed_at_step(p, step, zap)) << step;
      const std::vector<std::string> fresh = zap ? std::vector<std::string>{} : kNew;
      EXPECT_EQ(contents(p), step <= 1 ? kOld : fresh) << "zap " << zap << " step " << step;
      for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_THAT(e.path().string(), ::testing::Not(::testing::HasSubstr(".qv"))) << step;
    }
  }
}

// A pack killed before its commit point (step 1: the new files written beside the old
// pair) or past it (step 2: both renames to do; step 3: the new memo file already beside the
// old table), then eight stations, each in a process of its own, open the table shared at
// one moment, 60 times each: every open is granted and reads one whole pair, the old one or
// the new (each record its own memo), and the leftovers are gone. The check finds the pair
// sound.
int station(const std::string& p, int fd_start, const std::vector<std::string>& expected) {
  char go = 0;
  if (read(fd_start, &go, 1) < 0) return 9;
  for (int i = 0; i < 60; ++i) {
    try {
      auto t = DbfTable::open(p, OpenMode::Shared);
      if (!t) return 1;  // refused as in use
      std::vector<std::string> seen;
      for (std::uint32_t n = 1; t->load(n); ++n)
        seen.push_back((t->deleted() ? "*" : "") + t->field_value(0).text().substr(0, 2) + " " +
                       t->field_value(4).text().substr(0, 3));
      if (seen != expected) return 2;
    } catch (const Fault&) { return 3; }
  }
  return 0;
}

TEST(Pack, StationsOpeningAtOnceAfterAKilledPackReadOneWholePair) {
  for (int step : {1, 2, 3}) {
    SCOPED_TRACE(step);
    TempDir dir;
    const std::string p = make_table(dir);
    ASSERT_TRUE(killed_at_step(p, step, false));
    EXPECT_EQ(std::filesystem::exists(rewrite_commit_name(p)), step >= 2);
    EXPECT_EQ(std::filesystem::exists(rewrite_temp_name(dir.file("P.DBT"))), step <= 2);
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> stations;
    for (int i = 0; i < 8; ++i) {
      const pid_t child = fork();
      if (child == 0) {
        ::close(start[1]);
        _exit(station(p, start[0], step >= 2 ? kNew : kOld));
      }
      stations.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);  // all of them go at once
    for (const pid_t child : stations) {
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      EXPECT_THAT(e.path().string(), ::testing::Not(::testing::HasSubstr(".qv")));
    EXPECT_EQ(check_table(p), "");
  }
}

// The recovery waits while another holds a rewrite past its commit point (a pack putting its
// pair in place, another station's recovery), and, when it is never let go, gives up on the
// table's clock: the open is refused as in use, and the old table is never read.
TEST(Pack, AnOpenWaitsForARewriteInAnothersHandsThenIsRefused) {
  TempDir dir;
  const std::string p = make_table(dir);
  ASSERT_TRUE(killed_at_step(p, 2, false));
  {
    TableFile holder = TableFile::open_existing(p, true);  // another station, mid-recovery
    ASSERT_TRUE(try_lock(holder.fd(), kOpenMark, 1, LockKind::Exclusive, p));
    VirtualOsClock clock;
    EXPECT_FALSE(recover_interrupted_rewrite(p, clock));
    EXPECT_EQ(clock.slept_ms(), 10000);
    VirtualOsClock opening;
    EXPECT_EQ(DbfTable::open(p, OpenMode::Shared, opening), nullptr);
    EXPECT_EQ(opening.slept_ms(), 10000);
  }
  VirtualOsClock clock;
  EXPECT_TRUE(recover_interrupted_rewrite(p, clock));
  EXPECT_EQ(clock.slept_ms(), 0);
  EXPECT_EQ(contents(p), kNew);
}

}  // namespace
}  // namespace qv
