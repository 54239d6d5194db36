// Tests of OutputReserve: blocks reserved past the end of an empty file and given back, and
// nothing done to a file that holds data, one opened for appending, a pipe, or one on tmpfs.
#include "output_reserve.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "temp_dir.h"

namespace qv {
namespace {

// Runs OutputReserve on real descriptors and judges it by what fstat reports: st_size for what was
// written, st_blocks for what the file system allocated. One test follows a reserve from creation
// through a write to its release; the others check that unsuitable descriptors are left alone.
struct stat status_of(int fd) {
  struct stat st {};
  EXPECT_EQ(::fstat(fd, &st), 0);
  return st;
}

// 8 MiB, far more than the 100000 bytes written below, so blocks that release() failed to give
// back would show.
constexpr std::uint64_t kReserved = 8 << 20;

TEST(OutputReserve, AnEmptyFileHasBlocksPastItsEndUntilReleased) {
  test::TempDir dir;
  const int fd = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  OutputReserve reserve(fd, kReserved);
  // The temporary folder may lie on a file system that gets no reserve, which is a skip and not a
  // failure.
  if (!reserve.held()) {
    ::close(fd);
    GTEST_SKIP() << "the file system here reserves no blocks";
  }
  EXPECT_EQ(status_of(fd).st_size, 0);  // the size is what was written, all along
  // st_blocks counts units of 512 bytes, so 8 MiB shows as at least 16384 of them.
  EXPECT_GE(static_cast<std::uint64_t>(status_of(fd).st_blocks) * 512, kReserved);
  const std::string text(100000, 'x');
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  reserve.release();
  EXPECT_FALSE(reserve.held());
  const struct stat after = status_of(fd);
  EXPECT_EQ(after.st_size, 100000);
  // One 4096-byte block of slack covers the rounding up of the last block: 100000 bytes fill 25
  // blocks, 102400 bytes.
  EXPECT_LE(after.st_blocks * 512, 100000 + 4096);
  ::close(fd);
}

TEST(OutputReserve, NothingIsReservedButForAnEmptyFileWrittenFromItsStart) {
  test::TempDir dir;
  const std::string path = dir.file("held");
  const int writer = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(::write(writer, "data", 4), 4);
  EXPECT_FALSE(OutputReserve(writer, kReserved).held()) << "a file that holds data";
  ::close(writer);
  const int empty = ::open(dir.file("empty").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  EXPECT_FALSE(OutputReserve(empty, kReserved).held()) << "a file opened for appending";
  ::close(empty);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_FALSE(OutputReserve(pipe_ends[1], kReserved).held()) << "a pipe";
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  const struct stat held = [&] {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
  }();
  // The four bytes written need at most one block.
  EXPECT_LE(held.st_blocks * 512, 4096);
}

TEST(OutputReserve, NothingIsReservedOnTmpfs) {
  struct stat shm {};
  if (::stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode)) GTEST_SKIP() << "no /dev/shm";
  test::TempDir dir("qvreserve", "/dev/shm");
  const int fd = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(OutputReserve(fd, kReserved).held());
  EXPECT_EQ(status_of(fd).st_blocks, 0);
  ::close(fd);
}

}  // namespace
}  // namespace qv
