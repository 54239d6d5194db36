// Tests of shared use: the open marks, record, file and append locks between two opens in
// one process and against another process using plain POSIX locks, the lock rule for
// writes, and what one station sees of another's edits and appends.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dbf_table.h"
#include "fault.h"
#include "ofd_lock.h"
#include "table_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

using qv::test::TempDir;

std::string make_table(const TempDir& dir, int records) {
  const std::string p = dir.file("S.DBF");
  DbfTable::create(p, qv::tt::sample_fields());
  auto t = DbfTable::open(p, OpenMode::Exclusive);
  for (int i = 1; i <= records; ++i) {
    t->append_blank();
    t->replace(0, Value::character("R" + std::to_string(i)));
  }
  return p;
}

std::unique_ptr<DbfTable> shared(const std::string& p) {
  auto t = DbfTable::open(p, OpenMode::Shared);
  EXPECT_NE(t, nullptr);
  return t;
}

TEST(Sharing, OpenMarksRefuseEachOther) {
  TempDir dir;
  const std::string p = make_table(dir, 1);
  {
    auto a = shared(p), b = shared(p);
    EXPECT_EQ(DbfTable::open(p, OpenMode::Exclusive), nullptr);
  }
  auto x = DbfTable::open(p, OpenMode::Exclusive);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(DbfTable::open(p, OpenMode::Shared), nullptr);
  EXPECT_EQ(DbfTable::open(p, OpenMode::Exclusive), nullptr);
  x.reset();
  EXPECT_NE(DbfTable::open(p, OpenMode::Shared), nullptr);
}

TEST(Sharing, RecordLockIsOneTryAndDropsTheOtherLock) {
  TempDir dir;
  const std::string p = make_table(dir, 3);
  auto a = shared(p), b = shared(p), c = shared(p);
  a->load(1);
  b->load(1);
  c->load(1);
  EXPECT_TRUE(a->lock_record());
  EXPECT_FALSE(b->lock_record());
  EXPECT_FALSE(b->lock_file());  // a record of the file is locked
  b->load(2);
  EXPECT_TRUE(b->lock_record());
  a->load(2);
  EXPECT_FALSE(a->lock_record());  // the try dropped a's lock of record 1 first
  EXPECT_EQ(a->locked_record(), 0u);
  EXPECT_TRUE(c->lock_record());  // record 1 is free again
  c->unlock();
  b->unlock();
  EXPECT_TRUE(c->lock_file());
  a->load(3);
  EXPECT_FALSE(a->lock_record());  // under the file lock
  c->load(3);
  EXPECT_TRUE(c->lock_record());  // c's own file lock is dropped for its record lock
  a->load(1);
  EXPECT_TRUE(a->lock_record());
}

TEST(Sharing, ExclusiveUseNeedsNoLock) {
  TempDir dir;
  const std::string p = make_table(dir, 1);
  auto x = DbfTable::open(p, OpenMode::Exclusive);
  x->load(1);
  EXPECT_TRUE(x->lock_record());
  x->unlock();
  x->replace(0, Value::character("free"));  // no lock held, exclusive
  EXPECT_EQ(x->field_value(0).text().substr(0, 4), "free");
}

TEST(Sharing, WritesWithoutTheLockAreRefused) {
  TempDir dir;
  const std::string p = make_table(dir, 2);
  auto a = shared(p);
  a->load(1);
  auto expect_lock_required = [&](auto&& write) {
    try {
      write();
      ADD_FAILURE() << "written without the lock";
    } catch (const Fault& f) { EXPECT_STREQ(f.message(), "lock required"); }
  };
  expect_lock_required([&] { a->replace(0, Value::character("x")); });
  expect_lock_required([&] { a->set_deleted(true); });
  ASSERT_TRUE(a->lock_record());
  a->replace(0, Value::character("locked"));
  a->load(2);  // the lock is on record 1, not on the current record
  expect_lock_required([&] { a->replace(0, Value::character("x")); });
  ASSERT_TRUE(a->lock_file());
  a->replace(0, Value::character("filelock"));
  a->unlock();
  expect_lock_required([&] { a->replace(4, Value::memo("x")); });
  EXPECT_THROW(a->pack(), Fault);
  try {
    a->zap();
  } catch (const Fault& f) { EXPECT_STREQ(f.message(), "exclusive required"); }
}

TEST(Sharing, OneStationSeesAnothersEditsAndAppends) {
  TempDir dir;
  const std::string p = make_table(dir, 2);
  auto a = shared(p), b = shared(p);
  a->load(1);
  b->load(1);
  ASSERT_TRUE(b->lock_record());
  b->replace(0, Value::character("changed by b"));
  b->replace(4, Value::memo("memo by b"));
  b->unlock();
  EXPECT_EQ(a->field_value(0).text(), "R1          ");  // a has not moved yet
  a->load(2);
  a->load(1);
  EXPECT_EQ(a->field_value(0).text(), "changed by b");
  EXPECT_EQ(a->field_value(4).text(), "memo by b");
  ASSERT_TRUE(b->append_blank());
  EXPECT_EQ(b->recno(), 3u);
  EXPECT_EQ(b->locked_record(), 3u);  // the new record is locked
  b->replace(0, Value::character("new"));
  EXPECT_EQ(a->record_count(), 3u);
  ASSERT_TRUE(a->load(3));
  EXPECT_EQ(a->field_value(0).text(), "new         ");
  // A lock reads the record again: b's change after a's move is seen once a holds the lock.
  b->load(2);
  ASSERT_TRUE(b->lock_record());
  a->load(2);
  b->replace(0, Value::character("late"));
  b->unlock();
  ASSERT_TRUE(a->lock_record());
  EXPECT_EQ(a->field_value(0).text(), "late        ");
}

TEST(Sharing, ReadAheadServesOnlyOneScan) {
  TempDir dir;
  const std::string p = make_table(dir, 50);
  auto a = shared(p), b = shared(p);
  a->begin_scan();
  for (std::uint32_t n = 1; a->load(n); ++n) {}
  a->end_scan();
  b->load(40);
  ASSERT_TRUE(b->lock_record());
  b->replace(0, Value::character("after scan"));
  a->load(40);
  EXPECT_EQ(a->field_value(0).text(), "after scan  ");
}

TEST(Sharing, LockInAScanReadsTheRecordAgainForTheScanToo) {
  TempDir dir;
  const std::string p = make_table(dir, 50);
  auto a = shared(p), b = shared(p);
  a->begin_scan();
  ASSERT_TRUE(a->load(1));  // the read-ahead now holds the records after it
  b->load(2);
  ASSERT_TRUE(b->lock_record());
  b->replace(0, Value::character("theirs"));
  b->unlock();
  ASSERT_TRUE(a->load(2));
  ASSERT_TRUE(a->lock_record());
  EXPECT_EQ(a->field_value(0).text(), "theirs      ");
  a->set_deleted(true);
  a->unlock();
  ASSERT_TRUE(a->load(3));
  ASSERT_TRUE(a->load(2));  // from the read-ahead: the record as locked and written
  EXPECT_TRUE(a->deleted());
  EXPECT_EQ(a->field_value(0).text(), "theirs      ");
  a->end_scan();
  b->load(2);
  EXPECT_TRUE(b->deleted());
  EXPECT_EQ(b->field_value(0).text(), "theirs      ");
}

TEST(Sharing, CountFollowsTheFileSizeWhenTheHeaderLags) {
  TempDir dir;
  const std::string p = make_table(dir, 2);
  auto a = shared(p);
  // Another program has written a third record and its 0x1A but not yet the header count.
  std::string bytes = qv::tt::read_all(p);
  const std::size_t rl = 1 + 12 + 8 + 8 + 1 + 10;
  bytes.pop_back();
  bytes += " THIRD" + std::string(rl - 6, ' ') + '\x1A';
  qv::tt::write_all(p, bytes);
  EXPECT_EQ(a->record_count(), 3u);
  ASSERT_TRUE(a->load(3));
  EXPECT_EQ(a->field_value(0).text(), "THIRD       ");
  ASSERT_TRUE(a->append_blank());  // writes the count again, now 4
  EXPECT_EQ(static_cast<int>(qv::tt::read_all(p)[4]), 4);
}

// Records taken back by another station (an append batch withdrawn: the count put back and
// the file cut) are gone for a station that saw them, and records appended in their place
// are read as they are now.
TEST(Sharing, RecordsCutOffTheFileAreGoneForAStationThatSawThem) {
  TempDir dir;
  const std::string p = make_table(dir, 2);
  const std::string before = qv::tt::read_all(p);
  auto a = shared(p), b = shared(p);
  ASSERT_TRUE(b->append_blank());
  b->replace(0, Value::character("third"));
  ASSERT_TRUE(b->append_blank());
  b->unlock();
  ASSERT_TRUE(a->load(4));
  ASSERT_TRUE(a->load(3));
  EXPECT_EQ(a->field_value(0).text(), "third       ");
  qv::tt::write_all(p, before);
  EXPECT_FALSE(a->load(4));
  EXPECT_EQ(a->recno(), 3u);
  EXPECT_FALSE(a->load(3));
  ASSERT_TRUE(a->load(2));
  EXPECT_EQ(a->field_value(0).text(), "R2          ");
  ASSERT_TRUE(b->append_blank());
  b->replace(0, Value::character("again"));
  b->unlock();
  ASSERT_TRUE(a->load(3));
  EXPECT_EQ(a->field_value(0).text(), "again       ");
  EXPECT_FALSE(a->load(4));
}

TEST(Sharing, ReadOnlyFileOpensSharedAndRefusesChanges) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  TempDir dir;
  const std::string p = make_table(dir, 1);
  chmod(p.c_str(), 0444);
  EXPECT_THROW(DbfTable::open(p, OpenMode::Exclusive), Fault);
  auto a = shared(p);
  ASSERT_TRUE(a->load(1));
  EXPECT_EQ(a->field_value(0).text(), "R1          ");
  for (auto op : {&DbfTable::lock_record, &DbfTable::lock_file, &DbfTable::append_blank}) {
    try {
      ((*a).*op)();
      ADD_FAILURE();
    } catch (const Fault& f) { EXPECT_THAT(f.message(), ::testing::HasSubstr("read-only")); }
  }
}

TEST(Sharing, AppendLockHeldElsewhereRefusesTheAppend) {
  TempDir dir;
  const std::string p = make_table(dir, 1);
  auto a = shared(p);
  const int other = ::open(p.c_str(), O_RDWR);
  ASSERT_TRUE(try_lock(other, kLockBase, 1, LockKind::Exclusive, p));
  EXPECT_FALSE(a->append_blank());
  EXPECT_EQ(a->record_count(), 1u);
  ::close(other);
  EXPECT_TRUE(a->append_blank());
}

// Another process that follows the convention with ordinary POSIX locks.
TEST(Sharing, PosixLocksOfAnotherProcessAreRespected) {
  TempDir dir;
  const std::string p = make_table(dir, 2);
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open(p.c_str(), O_RDWR);
    struct flock rec {};
    rec.l_type = F_WRLCK;
    rec.l_whence = SEEK_SET;
    rec.l_start = static_cast<off_t>(kLockBase + 1);  // record 1
    rec.l_len = 1;
    struct flock mark = rec;
    mark.l_type = F_RDLCK;  // a shared open
    mark.l_start = static_cast<off_t>(kOpenMark);
    const bool ok = fcntl(fd, F_SETLK, &rec) == 0 && fcntl(fd, F_SETLK, &mark) == 0;
    char c = ok ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(done[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_EQ(DbfTable::open(p, OpenMode::Exclusive), nullptr);
  auto a = shared(p);
  a->load(1);
  EXPECT_FALSE(a->lock_record());
  EXPECT_FALSE(a->lock_file());
  a->load(2);
  EXPECT_TRUE(a->lock_record());
  (void)!write(done[1], "x", 1);
  waitpid(child, nullptr, 0);
  a->load(1);
  EXPECT_TRUE(a->lock_record());
}

}  // namespace
}  // namespace qv
