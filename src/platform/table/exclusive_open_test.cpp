// Tests of exclusive use beside another program that keeps to the record-lock convention
// with plain POSIX locks but knows nothing of the open mark: every lock of the convention it
// holds (a record, the file, the append byte, the memo file's, the index's) refuses an
// exclusive open (and a table's creation over the file), and what an exclusive open holds
// refuses that program's locks, during a pack too.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dbf_table.h"
#include "fault.h"
#include "index_order.h"
#include "ofd_lock.h"
#include "table_test_util.h"
#include "temp_dir.h"
#include "work_areas.h"

namespace qv {
namespace {

using qv::test::TempDir;

std::string make_table(const TempDir& dir, int records) {
  const std::string p = dir.file("F.DBF");
  DbfTable::create(p, qv::tt::sample_fields());
  auto t = DbfTable::open(p, OpenMode::Exclusive);
  for (int i = 1; i <= records; ++i) {
    t->append_blank();
    t->replace(0, Value::character("R" + std::to_string(i)));
    t->replace(4, Value::memo("memo " + std::to_string(i)));
  }
  return p;
}

struct flock posix_range(short type, std::uint64_t offset, std::uint64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  return fl;
}

// The other program: a child process that takes one POSIX lock, with one try, and keeps it
// until the object goes.
class ForeignLock {
 public:
  ForeignLock(const std::string& file, std::uint64_t offset, std::uint64_t length) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(done_), 0);
    child_ = fork();
    if (child_ == 0) {
      const int fd = ::open(file.c_str(), O_RDWR);
      struct flock fl = posix_range(F_WRLCK, offset, length);
      char c = fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0 ? 'y' : 'n';
      (void)!write(ready[1], &c, 1);
      (void)!read(done_[0], &c, 1);
      _exit(0);
    }
    char c = 0;
    held_ = read(ready[0], &c, 1) == 1 && c == 'y';
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~ForeignLock() {
    (void)!write(done_[1], "x", 1);
    waitpid(child_, nullptr, 0);
    ::close(done_[0]);
    ::close(done_[1]);
  }
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;
  bool held() const { return held_; }

 private:
  pid_t child_ = -1;
  int done_[2] = {-1, -1};
  bool held_ = false;
};

// Whether the other program, in a process of its own, may take a POSIX lock now.
bool foreign_may_lock(const std::string& file, std::uint64_t offset, std::uint64_t length) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open(file.c_str(), O_RDWR);
    struct flock fl = posix_range(F_WRLCK, offset, length);
    _exit(fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ExclusiveOpen, EveryLockOfTheConventionHeldElsewhereRefusesIt) {
  struct Case {
    const char* what;
    const char* file;
    std::uint64_t offset, length;
  };
  const Case cases[] = {{"record 10", "F.DBF", kLockBase + 10, 1},
                        {"the file", "F.DBF", kLockBase + 1, kFileLockLength},
                        {"the append byte", "F.DBF", kLockBase, 1},
                        {"the memo file's allocation", "F.DBT", kLockBase, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string p = make_table(dir, 12);
    {
      ForeignLock other(dir.file(c.file), c.offset, c.length);
      ASSERT_TRUE(other.held());
      EXPECT_EQ(DbfTable::open(p, OpenMode::Exclusive), nullptr);
      WorkAreas w;
      EXPECT_FALSE(w.use(p, OpenMode::Exclusive));
      EXPECT_TRUE(w.neterr());
      EXPECT_NE(DbfTable::open(p, OpenMode::Shared), nullptr);  // sharing goes on beside it
    }
    auto t = DbfTable::open(p, OpenMode::Exclusive);
    ASSERT_NE(t, nullptr);
    t->pack();
    EXPECT_EQ(t->record_count(), 12u);
  }
}

// A table written again in place (a copy's target, a backup file) is not replaced under the
// other program's record lock either.
TEST(ExclusiveOpen, ATableLockedElsewhereIsNotCreatedAgain) {
  TempDir dir;
  const std::string p = make_table(dir, 12);
  {
    ForeignLock other(p, kLockBase + 10, 1);
    ASSERT_TRUE(other.held());
    EXPECT_THROW(DbfTable::create(p, qv::tt::plain_fields()), Fault);
    EXPECT_EQ(DbfTable::open(p, OpenMode::Shared)->record_count(), 12u);
  }
  DbfTable::create(p, qv::tt::plain_fields());
  EXPECT_EQ(DbfTable::open(p, OpenMode::Shared)->record_count(), 0u);
}

// Held exclusively, before and while a pack rewrites, the table refuses the other program's
// record, file and append locks; closed, it lets them be taken again.
TEST(ExclusiveOpen, TheTableHeldExclusivelyRefusesTheConventionsLocks) {
  TempDir dir;
  const std::string p = make_table(dir, 12);
  static std::string s_path;
  static std::vector<std::string> s_seen;
  s_path = p;
  s_seen.clear();
  auto t = DbfTable::open(p, OpenMode::Exclusive);
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(foreign_may_lock(p, kLockBase + 10, 1));
  EXPECT_FALSE(foreign_may_lock(p, kLockBase, 1));
  DbfTable::set_rewrite_hook([](int step) {
    // The name holds the old table until step 5, the new one after.
    const bool refused = !foreign_may_lock(s_path, kLockBase + 10, 1) &&
                         !foreign_may_lock(s_path, kLockBase + 1, kFileLockLength);
    s_seen.push_back(std::to_string(step) + (refused ? " refused" : " taken"));
  });
  t->pack();
  DbfTable::set_rewrite_hook(nullptr);
  EXPECT_THAT(s_seen, ::testing::ElementsAre("0 refused", "1 refused", "2 refused", "3 refused",
                                             "4 refused", "5 refused", "6 refused"));
  EXPECT_FALSE(foreign_may_lock(p, kLockBase + 10, 1));  // the packed table, still exclusive
  t.reset();
  EXPECT_TRUE(foreign_may_lock(p, kLockBase + 10, 1));
  EXPECT_TRUE(foreign_may_lock(p, kLockBase + 1, kFileLockLength));
}

// The index lock of another program: an index over a table held exclusively is changed
// without that lock, and a build replaces the file, so both are refused while it is held.
TEST(ExclusiveOpen, AnIndexAnotherProgramIsChangingIsRefused) {
  TempDir dir;
  const std::string p = make_table(dir, 5);
  const std::string ntx = dir.file("F.NTX");
  {
    WorkAreas w;
    ASSERT_TRUE(w.use(p, OpenMode::Exclusive));
    build_index(w.current(), "NAME", ntx);
  }
  WorkAreas w;
  ASSERT_TRUE(w.use(p, OpenMode::Exclusive));
  {
    ForeignLock other(ntx, kLockBase, 1);
    ASSERT_TRUE(other.held());
    try {
      open_index(w.current(), ntx);
      ADD_FAILURE() << "opened";
    } catch (const Fault& f) {
      EXPECT_THAT(f.message(), ::testing::HasSubstr("being changed by another program"));
    }
    EXPECT_THROW(build_index(w.current(), "NAME", ntx), Fault);
  }
  open_index(w.current(), ntx);
  EXPECT_EQ(index_key(w.current()), "NAME");
}

}  // namespace
}  // namespace qv
