// Tests of pack and zap: live records kept in order, the memo file compacted, exclusive use
// required, and a process killed at every step leaving the old table or the new one whole,
// with every index open for the pack agreeing with the table that stands.
#include "table_pack.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dbf_table.h"
#include "fault.h"
#include "index_order.h"
#include "index_set.h"
#include "ofd_lock.h"
#include "os_clock.h"
#include "os_fault_hook.h"
#include "table_check.h"
#include "table_test_util.h"
#include "temp_dir.h"
#include "work_areas.h"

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

// A pack (or zap) of `p` in a process of its own (working in the folder `folder` when given),
// with `indexes` open as the editor has them, killed at `step` of the rewrite; true when it
// ended there.
bool killed_at_step(const std::string& p, int step, bool zap,
                    const std::vector<std::string>& indexes = {}, const std::string& folder = "") {
  const pid_t child = fork();
  if (child == 0) {
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(5);
    g_kill_step = step;
    DbfTable::set_rewrite_hook(exit_at_step);
    WorkAreas areas;
    if (!areas.use(p, OpenMode::Exclusive)) _exit(4);
    open_indexes(areas.current(), indexes);
    zap ? areas.current().zap() : areas.current().pack();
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
    for (int step = 0; step <= 6; ++step) {
      TempDir dir;
      const std::string p = make_table(dir);
      ASSERT_TRUE(killed_at_step(p, step, zap)) << step;
      const std::vector<std::string> fresh = zap ? std::vector<std::string>{} : kNew;
      EXPECT_EQ(contents(p), step <= 2 ? kOld : fresh) << "zap " << zap << " step " << step;
      for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_THAT(e.path().string(), ::testing::Not(::testing::HasSubstr(".qv"))) << step;
    }
  }
}

// A pack killed before its commit point (step 2: the new files written beside the old
// pair) or past it (step 3: both renames to do; step 5: the new memo file already beside the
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
  for (int step : {2, 3, 5}) {
    SCOPED_TRACE(step);
    TempDir dir;
    const std::string p = make_table(dir);
    ASSERT_TRUE(killed_at_step(p, step, false));
    EXPECT_EQ(std::filesystem::exists(rewrite_commit_name(p)), step >= 3);
    EXPECT_EQ(std::filesystem::exists(rewrite_temp_name(dir.file("P.DBT"))), step <= 4);
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> stations;
    for (int i = 0; i < 8; ++i) {
      const pid_t child = fork();
      if (child == 0) {
        ::close(start[1]);
        _exit(station(p, start[0], step >= 3 ? kNew : kOld));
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
  ASSERT_TRUE(killed_at_step(p, 3, false));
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

// --- pack and zap with indexes open -----------------------------------------------------

// make_table's table with two indexes built over it: NAME, and AMOUNT (equal keys, so in
// record order).
struct IndexedTable {
  TempDir dir;
  std::string table = make_table(dir);
  std::vector<std::string> indexes = {dir.file("BYNAME.NTX"), dir.file("BYAMT.NTX")};
  IndexedTable() {
    WorkAreas areas;
    EXPECT_TRUE(areas.use(table, OpenMode::Exclusive));
    build_index(areas.current(), "NAME", indexes[0]);
    build_index(areas.current(), "AMOUNT", indexes[1]);
  }
  // The records a fresh open finds (finishing a rewrite cut short), each index checked
  // against them: "" for each when they agree.
  std::vector<std::string> state() {
    std::vector<std::string> out = contents(table);
    auto t = DbfTable::open(table, OpenMode::Shared);
    for (const std::string& index : indexes) out.push_back(check_index(*t, index));
    return out;
  }
  std::vector<std::string> agreeing(std::vector<std::string> records) const {
    records.insert(records.end(), indexes.size(), "");
    return records;
  }
  std::vector<std::string> leftovers() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().string().find(".qv") != std::string::npos) out.push_back(e.path());
    return out;
  }
};

// A pack or zap killed at every step of its rewrite, in a process of its own with the
// table's indexes open: a fresh open finds the old table with the old indexes, or the new
// table with indexes built over it, never a packed table beside indexes of the old one.
TEST(PackWithIndexes, KilledAtAnyStepLeavesTableAndIndexesAgreeing) {
  for (bool zap : {false, true}) {
    for (int step = 0; step <= 6; ++step) {
      SCOPED_TRACE("zap " + std::to_string(zap) + " step " + std::to_string(step));
      IndexedTable f;
      ASSERT_TRUE(killed_at_step(f.table, step, zap, f.indexes));
      const std::vector<std::string> fresh = zap ? std::vector<std::string>{} : kNew;
      EXPECT_EQ(f.state(), f.agreeing(step <= 2 ? kOld : fresh));
      EXPECT_EQ(f.leftovers(), std::vector<std::string>{});
    }
  }
}

// The list names each index relative to the table's folder: a pack made inside the folder
// with names relative to it (one index in a folder below), killed past its commit point, is
// finished from elsewhere, its indexes with it.
TEST(PackWithIndexes, IndexesNamedRelativeToTheFolderAreFoundFromElsewhere) {
  IndexedTable f;
  std::filesystem::create_directory(f.dir.file("sub"));
  std::filesystem::rename(f.indexes[1], f.dir.file("sub/BYAMT.NTX"));
  f.indexes[1] = f.dir.file("sub/BYAMT.NTX");
  ASSERT_TRUE(killed_at_step("P.DBF", 3, false, {"BYNAME.NTX", "sub/BYAMT.NTX"}, f.dir.path()));
  ASSERT_TRUE(std::filesystem::exists(rewrite_temp_name(f.indexes[1])));
  EXPECT_EQ(f.state(), f.agreeing(kNew));
  EXPECT_EQ(f.leftovers(), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(rewrite_temp_name(f.indexes[1])));
}

// A list and a link planted in a shared folder beside a commit file: the recovery moves no
// link over the file the list names, and the next open removes what was planted.
TEST(PackWithIndexes, ALinkPlantedAsAnIndexTemporaryIsNotMoved) {
  TempDir dir;
  const std::string p = make_table(dir);
  qv::tt::write_all(dir.file("VICTIM.TXT"), "kept");
  qv::tt::write_all(dir.file("OTHER.TXT"), "other");
  qv::tt::write_all(rewrite_commit_name(p), qv::tt::read_all(p));
  qv::tt::write_all(rewrite_index_list_name(p), std::string("VICTIM.TXT\0", 11));
  std::filesystem::create_symlink(dir.file("OTHER.TXT"), rewrite_temp_name(dir.file("VICTIM.TXT")));
  EXPECT_EQ(contents(p), kOld);
  EXPECT_FALSE(std::filesystem::is_symlink(dir.file("VICTIM.TXT")));
  EXPECT_EQ(qv::tt::read_all(dir.file("VICTIM.TXT")), "kept");
  EXPECT_EQ(qv::tt::read_all(dir.file("OTHER.TXT")), "other");
  EXPECT_FALSE(std::filesystem::exists(rewrite_index_list_name(p)));
  EXPECT_FALSE(std::filesystem::is_symlink(rewrite_temp_name(dir.file("VICTIM.TXT"))));
}

// Links planted at the names a pack with indexes gives its list and its indexes' new files:
// the pack writes through none of them, and its table and indexes agree.
TEST(PackWithIndexes, WritesThroughNoLinkPlantedAtItsNames) {
  IndexedTable f;
  qv::tt::write_all(f.dir.file("VICTIM.TXT"), "kept");
  for (const std::string& name : {rewrite_index_list_name(f.table), rewrite_temp_name(f.indexes[0]),
                                  rewrite_temp_name(f.indexes[1])})
    std::filesystem::create_symlink(f.dir.file("VICTIM.TXT"), name);
  {
    WorkAreas areas;
    ASSERT_TRUE(areas.use(f.table, OpenMode::Exclusive));
    open_indexes(areas.current(), f.indexes);
    areas.current().pack();
  }
  EXPECT_EQ(qv::tt::read_all(f.dir.file("VICTIM.TXT")), "kept");
  EXPECT_EQ(f.state(), f.agreeing(kNew));
  EXPECT_EQ(f.leftovers(), std::vector<std::string>{});
}

// How the n-th write, sync or rename fails: that one alone; as a full disk (it and every
// later write fail with ENOSPC, syncs and renames go on); as a kill (it and every later
// operation fail, as if the process had died there).
enum class Failing { Once, FullDisk, Kill };

// Counts the writes, syncs and renames of every file; the n-th (1-based) fails as `how` says.
class FailingOperation {
 public:
  FailingOperation(int fail_at, Failing how) : fail_at_(fail_at), how_(how) {
    set_os_fault_hook([this](OsOp op, const std::string&) { return decide(op); });
  }
  ~FailingOperation() { set_os_fault_hook({}); }
  FailingOperation(const FailingOperation&) = delete;
  FailingOperation& operator=(const FailingOperation&) = delete;
  int counted() const { return counted_; }

 private:
  int decide(OsOp op) {
    if (failing_ && how_ == Failing::Kill) return EIO;
    if (failing_ && how_ == Failing::FullDisk) return op == OsOp::Write ? ENOSPC : 0;
    if (op != OsOp::Write && op != OsOp::Sync && op != OsOp::Rename) return 0;
    if (++counted_ != fail_at_) return 0;
    failing_ = true;
    return op == OsOp::Write ? ENOSPC : EIO;
  }
  int fail_at_;
  Failing how_;
  int counted_ = 0;
  bool failing_ = false;
};

// Pack as the editor makes it (the table in exclusive use, its index open) and as quorvel-db
// does (two indexes), every write, sync and rename of it failing in turn, once, as a full
// disk and as a kill: the open that follows finds the table and its indexes agreeing, the
// old state or the new one, and no leftovers.
TEST(PackWithIndexes, EveryWriteSyncAndRenameFailingLeavesTableAndIndexesAgreeing) {
  for (const std::size_t open : {std::size_t{1}, std::size_t{2}}) {
    // The pack with the first `open` indexes, failing as `how` says: whether it packed.
    const auto pack = [open](IndexedTable& f, int fail_at, Failing how) {
      f.indexes.resize(open);
      {
        WorkAreas areas;
        EXPECT_TRUE(areas.use(f.table, OpenMode::Exclusive));
        open_indexes(areas.current(), f.indexes);
        FailingOperation fail(fail_at, how);
        try {
          areas.current().pack();
        } catch (const Fault&) {}
        areas.close_all();
        if (fail_at == 0) return fail.counted();
      }
      const std::vector<std::string> now = f.state();
      EXPECT_EQ(f.leftovers(), std::vector<std::string>{});
      if (now == f.agreeing(kNew)) return 1;
      EXPECT_EQ(now, f.agreeing(kOld));
      return 0;
    };
    IndexedTable counting;
    const int operations = pack(counting, 0, Failing::Once);
    EXPECT_EQ(counting.state(), counting.agreeing(kNew));
    ASSERT_GT(operations, 20);
    const std::pair<Failing, const char*> ways[] = {
        {Failing::Once, "failure"}, {Failing::FullDisk, "full disk"}, {Failing::Kill, "kill"}};
    for (const auto& [how, name] : ways) {
      int packed = 0;
      for (int k = 1; k <= operations; ++k) {
        SCOPED_TRACE(std::to_string(open) + " indexes, " + name + " at operation " +
                     std::to_string(k));
        IndexedTable f;
        packed += pack(f, k, how);
      }
      // Failures past the commit point: the next open finishes the pack.
      EXPECT_GT(packed, 0) << name;
    }
    std::printf("%d operations of a pack with %zu open indexes, each failing in three ways\n",
                operations, open);
  }
}

}  // namespace
}  // namespace qv
