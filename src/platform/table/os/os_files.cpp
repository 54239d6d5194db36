// os_files.cpp: stat, lstat, access, directory listings and mkdir through the fault hook.
#include "os_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "os_fault_hook.h"

namespace qv {
namespace {

// Answers questions about names, directories and small files by asking the fault hook first and
// the system second. An injected fault skips the system call but leaves its errno set, so both
// kinds of refusal run through the same failure path. The stat results pass through one conversion
// into FileInfo, while list_directory builds on directory_names and turns its empty answer into a
// Fault.
FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  // Reached only from lstat results, since stat reports what the link leads to.
  if (S_ISLNK(mode)) return FileKind::Link;
  return FileKind::Other;
}

FileInfo info_of(const struct stat& st) {
  return {kind_of(st.st_mode),
          static_cast<std::uint64_t>(st.st_size),
          st.st_mtime,
          {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}};
}

using DirHandle = std::unique_ptr<DIR, int (*)(DIR*)>;

}  // namespace

FileInfo file_info(const std::string& path) {
  struct stat st {};
  // The empty FileInfo has kind Missing, which is also the answer for a link whose target is gone;
  // name_info still reports that one as Link.
  if (injected_os_fault(OsOp::Stat, path) != 0 || ::stat(path.c_str(), &st) != 0) return {};
  return info_of(st);
}

FileInfo name_info(const std::string& path) {
  struct stat st {};
  if (injected_os_fault(OsOp::Stat, path) != 0 || ::lstat(path.c_str(), &st) != 0) return {};
  return info_of(st);
}

std::uint64_t file_size(const std::string& path) {
  struct stat st {};
  if (injected_os_fault(OsOp::Stat, path) != 0 || ::stat(path.c_str(), &st) != 0)
    os_fault(path, "stat");
  return static_cast<std::uint64_t>(st.st_size);
}

bool may_write(const std::string& path) {
  return injected_os_fault(OsOp::Stat, path) == 0 && ::access(path.c_str(), W_OK) == 0;
}

std::optional<std::vector<std::string>> directory_names(const std::string& dir) {
  // opendir refuses an empty name, so "" becomes the current directory, and the hook sees "." too.
  const std::string at = dir.empty() ? "." : dir;
  if (injected_os_fault(OsOp::List, at) != 0) return std::nullopt;
  const DirHandle d(::opendir(at.c_str()), ::closedir);
  if (!d) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d.get())) {
    // Copied because the next readdir may overwrite the entry.
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

std::vector<std::string> list_directory(const std::string& dir) {
  std::optional<std::vector<std::string>> names = directory_names(dir);
  // Relies on errno still holding the reason left by the hook or by opendir.
  if (!names) os_fault(dir, "list the directory");
  return std::move(*names);
}

std::optional<std::string> read_whole_file(const std::string& path) {
  if (injected_os_fault(OsOp::Open, path) != 0) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const TableFile file(fd, path);  // closes it
  if (injected_os_fault(OsOp::Read, path) != 0) return std::nullopt;
  std::string bytes;
  char buffer[1 << 14];
  for (;;) {
    // Reads until a read gives 0 and never asks for the size: a regular file of 20000 bytes
    // typically comes as 16384, 3616, then 0. An empty file gives an empty string, not nullopt.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any byte came, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    // Bytes gathered so far are dropped, so a caller never takes part of a file for the whole.
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

bool make_directory(const std::string& path) {
  if (injected_os_fault(OsOp::Create, path) != 0) return false;
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // A missing parent gives ENOENT and so false; only a taken name counts as success.
  return errno == EEXIST;
}

}  // namespace qv
