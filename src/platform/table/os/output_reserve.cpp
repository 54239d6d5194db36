// output_reserve.cpp: fallocate past the end of an empty ext4 file, ftruncate to its size after.
#include "output_reserve.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <string>

#include "os_fault_hook.h"

namespace qv {
namespace {

std::string name_of(int fd) { return "<fd " + std::to_string(fd) + ">"; }

bool on_ext4(int fd) {
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 && fs.f_type == EXT4_SUPER_MAGIC;
}

}  // namespace

OutputReserve::OutputReserve(int fd, std::uint64_t bytes) : fd_(fd) {
  struct stat st {};
  if (bytes == 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) return;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_APPEND) != 0 || ::lseek(fd, 0, SEEK_CUR) != 0 || !on_ext4(fd)) return;
  if (injected_os_fault(OsOp::Write, name_of(fd)) != 0) return;
  held_ = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) == 0;
}

void OutputReserve::release() {
  if (!held_) return;
  held_ = false;
  struct stat st {};
  if (injected_os_fault(OsOp::Truncate, name_of(fd_)) != 0 || ::fstat(fd_, &st) != 0) return;
  // Cutting a file to its own size drops the blocks allocated past its end.
  (void)::ftruncate(fd_, st.st_size);
}

}  // namespace qv
