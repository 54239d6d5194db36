// os_replace.cpp: rename, directory fsync and removal through the fault hook.
#include "os_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "os_fault_hook.h"
#include "table_file.h"

namespace qv {
namespace {

std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

void sync_path(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) os_fault(path, "open");
  if (injected_os_fault(OsOp::Sync, path) != 0 || ::fsync(fd) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    os_fault(path, "sync");
  }
  ::close(fd);
  record_os_event(OsOp::Sync, path);
}

}  // namespace

void durable_replace(const std::string& from, const std::string& to) {
  sync_path(from);
  if (injected_os_fault(OsOp::Rename, from) != 0 || std::rename(from.c_str(), to.c_str()) != 0)
    os_fault(to, "replace");
  record_os_rename(from, to);
  sync_directory_of(to);
}

// A rename that refuses a taken name; a file system that has no such rename (EINVAL: NFS,
// for one; EOPNOTSUPP) gets a hard link and the removal of the old name, which refuse it as
// well.
void durable_place_new(const std::string& from, const std::string& to) {
  sync_path(from);
  if (injected_os_fault(OsOp::Rename, from) != 0) os_fault(to, "create");
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) os_fault(to, "create");
    if (::link(from.c_str(), to.c_str()) != 0) os_fault(to, "create");
    // To a recorder, the link and the removal of the old name are the rename they stand for.
    record_os_rename(from, to);
    remove_file(from);
  } else {
    record_os_rename(from, to);
  }
  sync_directory_of(to);
}

void rename_file(const std::string& from, const std::string& to) {
  if (injected_os_fault(OsOp::Rename, from) != 0 || std::rename(from.c_str(), to.c_str()) != 0)
    os_fault(from, "rename");
  record_os_rename(from, to);
}

void sync_directory_of(const std::string& path) {
  const std::string dir = directory_of(path);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // not all file systems let a directory be opened; the rename stands
  const bool failed = injected_os_fault(OsOp::Sync, dir) != 0 || ::fsync(fd) != 0;
  const int e = errno;
  ::close(fd);
  // EINVAL: this file system does not sync directories; its renames are as durable as it is.
  if (failed && e != EINVAL) {
    errno = e;
    os_fault(dir, "sync");
  }
  record_os_directory_sync(dir);
}

bool remove_file(const std::string& path) {
  if (injected_os_fault(OsOp::Remove, path) != 0) return false;
  if (::unlink(path.c_str()) != 0) return errno == ENOENT;
  record_os_event(OsOp::Remove, path);
  return true;
}

}  // namespace qv
