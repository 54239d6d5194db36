// Tests of the file layer: faults injected through the hook, the durable replace and its
// order of steps, removal, and retry_until on a virtual clock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fault.h"
#include "new_file.h"
#include "os_clock.h"
#include "os_fault_hook.h"
#include "os_replace.h"
#include "table_file.h"
#include "write_undo.h"
#include "temp_dir.h"

namespace qv {
namespace {

// Each fixture test works in a temporary directory of its own, and TearDown clears the
// process-wide hook so that an injected failure does not leak into the next test. The tests plant
// files with put, arm one operation on one path with fail, run the call through expect_fault and
// then read the bytes back with get, which uses plain streams and so bypasses the layer under
// test. The retry tests need no files and stand outside the fixture; two of them count tries and
// slept milliseconds on a virtual clock.
class FileLayerTest : public ::testing::Test {
 protected:
  void TearDown() override { set_os_fault_hook(nullptr); }
  std::string file(const std::string& leaf) const { return tmp_.file(leaf); }
  static void put(const std::string& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes it,
    // so the bytes are readable by the next call. Existing content is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // An empty or missing file inserts nothing and only sets the failbit of s, so the result is
    // then an empty string.
    s << in.rdbuf();
    return s.str();
  }
  // Fails every operation `op` on `path` with `error`.
  static void fail(OsOp op, const std::string& path, int error) {
    // The hook outlives this call, so the lambda captures its values by copy.
    set_os_fault_hook(
        [=](OsOp o, const std::string& p) { return o == op && p == path ? error : 0; });
  }

  test::TempDir tmp_;
  // Must stay below tmp_: members are initialised in declaration order, and this one reads tmp_.
  const std::string dir_ = tmp_.path();
};

// Runs `operation`, which must raise exactly the Fault `message`.
void expect_fault(const std::function<void()>& operation, const std::string& message) {
  try {
    operation();
    ADD_FAILURE() << "no fault, expected: " << message;
  } catch (const Fault& f) { EXPECT_EQ(std::string(f.what()), message); }
}

TEST_F(FileLayerTest, TheHookFailsWriteSyncAndTruncateBeforeTheyTouchTheFile) {
  const std::string path = file("T.DBF");
  put(path, "ABCDEF");
  TableFile f = TableFile::open_existing(path, true);
  const struct {
    OsOp op;
    int error;
    std::function<void()> run;
    const char* verb;
  } cases[] = {
      {OsOp::Write, ENOSPC, [&] { f.write_at(0, "XY"); }, "write"},
      {OsOp::Truncate, EIO, [&] { f.truncate(2); }, "truncate"},
      {OsOp::Sync, EIO, [&] { f.sync(); }, "sync"},
  };
  for (const auto& c : cases) {
    fail(c.op, path, c.error);
    expect_fault(c.run, path + ": cannot " + c.verb + ": " + std::strerror(c.error));
    EXPECT_EQ(get(path), "ABCDEF");
    char buf[6];
    EXPECT_EQ(f.read_at(0, buf, sizeof buf), 6u);  // a read asks a hook set for it alone
  }
  set_os_fault_hook([](OsOp, const std::string&) { return ENOSPC; });
  TableFile other = TableFile::open_existing(file("T.DBF"), true);
  set_os_fault_hook(nullptr);
  f.write_at(2, "xy");
  f.truncate(5);
  f.sync();
  EXPECT_EQ(get(path), "ABxyE");
}

// A disk filling up in the middle of a write: the first bytes reach the file, then the
// fault; a WriteUndo over such writes puts the file back byte for byte.
TEST_F(FileLayerTest, AShortWriteIsTakenBackByItsUndo) {
  const std::string path = file("T.DBF");
  put(path, "HEADER..rec1\x1A");
  TableFile f = TableFile::open_existing(path, true);
  set_os_fault_hook([&](OsOp op, const std::string& p) {
    return op == OsOp::Write && p == path ? OsFault::short_write(3, ENOSPC) : OsFault();
  });
  expect_fault([&] { f.write_at(12, "rec2\x1A"); },
               path + ": cannot write: " + std::strerror(ENOSPC));
  EXPECT_EQ(get(path), "HEADER..rec1rec");
  set_os_fault_hook(nullptr);
  put(path, "HEADER..rec1\x1A");
  for (std::size_t through : {0, 1, 3, 5}) {
    int writes = 0;
    set_os_fault_hook([&](OsOp op, const std::string&) {
      return op == OsOp::Write && ++writes == 2 ? OsFault::short_write(through, ENOSPC) : OsFault();
    });
    WriteUndo undo(f);
    undo.write_at(12, "rec2\x1A");  // the record and a new end mark
    EXPECT_THROW(undo.write_at(0, "HEADER02"), Fault);  // the header, cut short
    EXPECT_TRUE(undo.undo());
    set_os_fault_hook(nullptr);
    EXPECT_EQ(get(path), "HEADER..rec1\x1A") << through << " bytes through";
  }
  set_os_fault_hook([](OsOp, const std::string&) { return EIO; });  // truncate fails too
  WriteUndo dead(f);
  EXPECT_THROW(dead.write_at(13, "more"), Fault);
  EXPECT_FALSE(dead.undo());
}

TEST_F(FileLayerTest, ReadsStopAtTheEndAndSystemFailuresNameTheFile) {
  const std::string path = file("M.DBT");
  put(path, std::string(100000, 'a'));
  TableFile f = TableFile::open_existing(path, true);
  std::string buf(200000, '\0');
  EXPECT_EQ(f.read_at(0, buf.data(), buf.size()), 100000u);
  EXPECT_EQ(f.read_at(99990, buf.data(), 20), 10u);
  EXPECT_EQ(f.read_at(200000, buf.data(), 20), 0u);
  expect_fault([&] { TableFile::open_existing(file("NONE.DBF"), false); },
               file("NONE.DBF") + ": cannot open: " + std::strerror(ENOENT));
  expect_fault([&] { NewFile(dir_ + "/no/X.DBF"); },
               dir_ + "/no/X.DBF: cannot create: " + std::strerror(ENOENT));
}

// The work files: new names beside the target, written there; one that goes without being
// put in place takes its name with it.
TEST_F(FileLayerTest, ANewFileIsWrittenUnderANameOfItsOwnBesideItsTarget) {
  std::string gone;
  {
    NewFile a(file("T.DBF")), b(file("T.DBF"), {}, ".build-");
    EXPECT_NE(a.work_name(), b.work_name());
    EXPECT_EQ(a.work_name().substr(0, dir_.size() + 8), dir_ + "/.qvnew-");
    EXPECT_EQ(a.work_name().size(), dir_.size() + 14);
    EXPECT_EQ(b.work_name().substr(0, dir_.size() + 8), dir_ + "/.build-");
    a.file().write_at(0, "new");
    EXPECT_EQ(get(a.work_name()), "new");
    EXPECT_FALSE(std::filesystem::exists(file("T.DBF")));
    gone = a.work_name();
  }
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

// A link at the target, to a file or to none: put_in_place replaces the link; put_new refuses
// the name. Either way nothing is written or made through it.
TEST_F(FileLayerTest, ANewFileNeverWritesThroughALinkAtItsTarget) {
  test::TempDir outside;
  const std::string victim = outside.file("V"), none = outside.file("NONE");
  put(victim, "victim");
  for (const bool replace : {true, false})
    for (const std::string& to : {victim, none}) {
      SCOPED_TRACE(to + (replace ? " put_in_place" : " put_new"));
      const std::string target = file("T.DBF");
      std::filesystem::create_symlink(to, target);
      NewFile f(target);
      f.file().write_at(0, "new");
      if (replace) {
        f.put_in_place();
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
        EXPECT_EQ(get(target), "new");
        EXPECT_EQ(f.file().name(), target);
      } else {
        expect_fault([&] { f.put_new(); }, target + ": cannot create: " + std::strerror(EEXIST));
        EXPECT_TRUE(std::filesystem::is_symlink(target));
      }
      EXPECT_EQ(get(victim), "victim");
      EXPECT_FALSE(std::filesystem::exists(none));
      std::filesystem::remove(target);
      EXPECT_TRUE(std::filesystem::is_empty(dir_));  // no work file left
    }
  NewFile fresh(file("N.DBT"));
  fresh.put_new();
  EXPECT_TRUE(std::filesystem::is_regular_file(file("N.DBT")));
}

// The mode of the first regular file of `like` (a link is not looked through), else the
// umask's; never mkstemp's 0600.
TEST_F(FileLayerTest, ANewFileTakesTheModeOfTheFileItReplacesWhateverTheUmask) {
  const mode_t old_mask = ::umask(022);
  put(file("OLD"), "old");
  ::chmod(file("OLD").c_str(), 0664);
  put(file("MODEL"), "model");
  ::chmod(file("MODEL").c_str(), 0640);
  std::filesystem::create_symlink(file("MODEL"), file("LINK"));
  const auto mode = [](const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
  };
  const struct {
    std::vector<std::string> like;
    mode_t mode;
  } cases[] = {{{}, 0664},  // the target, OLD
               {{file("MISSING"), file("MODEL")}, 0640},
               {{file("LINK")}, 0644},
               {{file("MISSING")}, 0644}};
  for (const auto& c : cases) {
    NewFile f(file("OLD"), c.like);
    EXPECT_EQ(mode(f.work_name()), c.mode) << c.like.size();
  }
  ::umask(old_mask);
}

TEST_F(FileLayerTest, DurableReplaceSyncsTheFileRenamesThenSyncsTheDirectory) {
  const std::string from = file("N.tmp"), to = file("N.NTX");
  put(from, "new");
  put(to, "old");
  std::vector<std::string> steps;
  set_os_fault_hook([&](OsOp op, const std::string& p) {
    // Indexed by the value of the enum, so the order must match the declaration of OsOp.
    const char* names[] = {"write", "sync", "rename", "truncate", "remove"};
    steps.push_back(std::string(names[static_cast<int>(op)]) + " " + p);
    return 0;
  });
  durable_replace(from, to);
  EXPECT_EQ(steps, (std::vector<std::string>{"sync " + from, "rename " + from, "sync " + dir_}));
  EXPECT_EQ(get(to), "new");
  EXPECT_FALSE(std::filesystem::exists(from));
}

TEST_F(FileLayerTest, AFailedStepOfTheReplaceLeavesTheOldFile) {
  const std::string from = file("N.tmp"), to = file("N.NTX");
  for (const OsOp op : {OsOp::Sync, OsOp::Rename}) {
    put(from, "new");
    put(to, "old");
    fail(op, from, EIO);
    // A failed sync names the file being synced, while a refused rename names the target, although
    // the hook is armed on the source in both rounds.
    expect_fault([&] { durable_replace(from, to); },
                 (op == OsOp::Sync ? from + ": cannot sync: " : to + ": cannot replace: ") +
                     std::strerror(EIO));
    EXPECT_EQ(get(to), "old");
    EXPECT_EQ(get(from), "new");  // left for the caller to remove
  }
  // A directory that cannot be synced is a fault after the rename, unless the file system
  // does not sync directories at all.
  fail(OsOp::Sync, dir_, EIO);
  // The last round of the loop left "new" in from and "old" in to, so the replace has both files
  // to work with.
  expect_fault([&] { durable_replace(from, to); }, dir_ + ": cannot sync: " + std::strerror(EIO));
  EXPECT_EQ(get(to), "new");
  // The rename above consumed from, so it has to be written again.
  put(from, "newer");
  fail(OsOp::Sync, dir_, EINVAL);
  durable_replace(from, to);
  EXPECT_EQ(get(to), "newer");
  // The hook is still set, but opening the missing source fails before any step that asks it.
  expect_fault([&] { durable_replace(file("GONE"), to); },
               file("GONE") + ": cannot open: " + std::strerror(ENOENT));
}

TEST_F(FileLayerTest, RenameAndRemoveGoThroughTheHook) {
  const std::string a = file("A"), b = file("B");
  put(a, "a");
  fail(OsOp::Rename, a, EXDEV);
  expect_fault([&] { rename_file(a, b); }, a + ": cannot rename: " + std::strerror(EXDEV));
  set_os_fault_hook(nullptr);
  rename_file(a, b);
  EXPECT_EQ(get(b), "a");
  fail(OsOp::Remove, b, EACCES);
  EXPECT_FALSE(remove_file(b));
  // remove_file reports a refusal by its result and leaves the reason in errno, so errno is
  // checked straight after the call.
  EXPECT_EQ(errno, EACCES);
  EXPECT_TRUE(std::filesystem::exists(b));
  set_os_fault_hook(nullptr);
  EXPECT_TRUE(remove_file(b));
  EXPECT_FALSE(std::filesystem::exists(b));
  EXPECT_TRUE(remove_file(b));  // gone already
  EXPECT_FALSE(remove_file(dir_));  // a directory is not removed
}

TEST(RetryUntil, TriesAtOnceThenWithGrowingPausesUntilItSucceeds) {
  VirtualOsClock clock;
  int tries = 0;
  EXPECT_TRUE(retry_until(clock, 2000, [&] { return ++tries == 4; }));
  EXPECT_EQ(tries, 4);
  // Tries 1 to 3 fail and are followed by pauses of 1, 2 and 3 ms; the fourth succeeds, so no
  // pause follows it.
  EXPECT_EQ(clock.slept_ms(), 1 + 2 + 3);
}

TEST(RetryUntil, GivesUpAtTheDeadlineWithoutSleepingPastIt) {
  VirtualOsClock clock;
  // Starting at 5000 puts the deadline at 7000, which shows that the timeout counts from the time
  // of the call.
  clock.advance(5000);
  int tries = 0;
  std::int64_t last_try = 0;
  EXPECT_FALSE(retry_until(clock, 2000, [&] {
    ++tries;
    last_try = clock.now_ms();
    return false;
  }));
  EXPECT_EQ(clock.slept_ms(), 2000);
  EXPECT_EQ(last_try, 7000);  // a last try at the deadline itself
  // The first try comes at once, and ten more follow the pauses of 1 to 10 ms, 55 ms in all. The
  // remaining 1945 ms take 194 full pauses and one of 5 ms, hence the rounding up to 195 and 206
  // tries in total.
  EXPECT_EQ(tries, 1 + 10 + (2000 - 55 + 9) / 10);  // pauses 1..10 ms, then 10 ms each

  VirtualOsClock other;
  tries = 0;
  // This attempt would succeed the second time, so a try too many would show in the result as well
  // as in the count.
  EXPECT_FALSE(retry_until(other, 0, [&] { return ++tries > 1; }));
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(other.slept_ms(), 0);
}

TEST(RetryUntil, TheSystemClockSleepsForReal) {
  OsClock& clock = system_clock();
  const std::int64_t start = clock.now_ms();
  int tries = 0;
  EXPECT_FALSE(retry_until(clock, 30, [&] { return ++tries < 0; }));
  // retry_until reads its own start no earlier than this one, so 30 ms is a firm lower bound. No
  // upper bound is tested, since real sleeps may overrun.
  EXPECT_GE(clock.now_ms() - start, 30);
  EXPECT_GT(tries, 2);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A sync puts on the disk what this object wrote since its last sync, and with nothing
// written asks nothing of the system: the hook that would refuse it is not reached.
TEST(TableFileSync, SyncsOnlyWhatWasWrittenSinceTheLastSync) {
  test::TempDir dir;
  const std::string path = dir.file("T.DBF");
  {
    NewFile made(path);
    made.file().write_at(0, "ABC");
    made.put_in_place();
  }
  TableFile f = TableFile::open_existing(path, true);
  set_os_fault_hook([](OsOp op, const std::string&) { return op == OsOp::Sync ? EIO : 0; });
  EXPECT_NO_THROW(f.sync());
  f.write_at(1, "x");
  EXPECT_TRUE(f.unsynced());
  EXPECT_THROW(f.sync(), Fault);
  EXPECT_TRUE(f.unsynced());  // still to do
  set_os_fault_hook(nullptr);
  f.sync();
  EXPECT_FALSE(f.unsynced());
  EXPECT_EQ(f.syncs(), 1u);
  f.sync();
  EXPECT_EQ(f.syncs(), 1u);
  f.truncate(2);
  f.sync();
  EXPECT_EQ(f.syncs(), 2u);
}

}  // namespace
}  // namespace qv
