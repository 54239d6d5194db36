// ofd_lock.cpp: fcntl F_OFD_SETLK wrappers.
#include "ofd_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "fault.h"

namespace qv {
namespace {

// Fills a flock with a range counted from the file's start and passes it to fcntl to take, test or
// drop a lock. No state is kept here: the kernel ties each lock to the open file behind the
// descriptor.
struct flock range(short type, std::uint64_t offset, std::uint64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required for OFD locks
  return fl;
}

}  // namespace

bool try_lock(int fd, std::uint64_t offset, std::uint64_t length, LockKind kind,
              const std::string& file_name) {
  struct flock fl = range(kind == LockKind::Shared ? F_RDLCK : F_WRLCK, offset, length);
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
  // Systems may report a conflicting lock with either errno, so both count as a plain refusal.
  if (errno == EAGAIN || errno == EACCES) return false;
  throw Fault(FaultKind::Io, file_name + ": cannot lock: " + std::strerror(errno));
}

bool locked_elsewhere(int fd, std::uint64_t offset, std::uint64_t length,
                      const std::string& file_name) {
  // Asks as a writer, since a write lock conflicts with shared and exclusive holders alike; a read
  // probe would miss a shared one.
  struct flock fl = range(F_WRLCK, offset, length);
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
    throw Fault(FaultKind::Io, file_name + ": cannot test a lock: " + std::strerror(errno));
  // The kernel has overwritten fl with a conflicting lock, or set its type to F_UNLCK when the
  // range is free.
  return fl.l_type != F_UNLCK;
}

void unlock(int fd, std::uint64_t offset, std::uint64_t length) {
  struct flock fl = range(F_UNLCK, offset, length);
  fcntl(fd, F_OFD_SETLK, &fl);
}

}  // namespace qv
