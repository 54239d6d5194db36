// Tests that open-file-description locks refuse each other between two opens of one file
// and against a plain POSIX lock held by another process.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "ofd_lock.h"
#include "temp_dir.h"

namespace qv {
namespace {

// An empty file in a directory of its own, removed with the directory.
std::string temp_file(const test::TempDir& dir) {
  const std::string path = dir.file("LOCK");
  close(open(path.c_str(), O_RDWR | O_CREAT, 0644));
  return path;
}

TEST(OfdLock, TwoOpensInOneProcessRefuseEachOther) {
  const test::TempDir dir;
  const std::string path = temp_file(dir);
  const int a = open(path.c_str(), O_RDWR), b = open(path.c_str(), O_RDWR);
  EXPECT_TRUE(try_lock(a, 1000000005, 1, LockKind::Exclusive, path));
  EXPECT_FALSE(try_lock(b, 1000000005, 1, LockKind::Exclusive, path));
  EXPECT_TRUE(try_lock(b, 1000000006, 1, LockKind::Exclusive, path));
  EXPECT_TRUE(try_lock(a, 2147483646, 1, LockKind::Shared, path));
  EXPECT_TRUE(try_lock(b, 2147483646, 1, LockKind::Shared, path));
  EXPECT_FALSE(try_lock(b, 2147483646, 1, LockKind::Exclusive, path));  // a shares it
  close(a);  // closing one open drops its own locks only
  const int c = open(path.c_str(), O_RDWR);
  EXPECT_FALSE(try_lock(c, 1000000006, 1, LockKind::Exclusive, path));
  EXPECT_TRUE(try_lock(c, 1000000005, 1, LockKind::Exclusive, path));
  close(b);
  close(c);
}

TEST(OfdLock, PosixLockOfAnotherProcessRefuses) {
  const test::TempDir dir;
  const std::string path = temp_file(dir);
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(path.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 1000000007;
    fl.l_len = 1;
    const char ok = fcntl(fd, F_SETLK, &fl) == 0 ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    char c;
    (void)!read(done[0], &c, 1);
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  const int fd = open(path.c_str(), O_RDWR);
  EXPECT_FALSE(try_lock(fd, 1000000007, 1, LockKind::Exclusive, path));
  EXPECT_TRUE(try_lock(fd, 1000000008, 1, LockKind::Exclusive, path));
  (void)!write(done[1], "x", 1);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(try_lock(fd, 1000000007, 1, LockKind::Exclusive, path));
  close(fd);
}

}  // namespace
}  // namespace qv
