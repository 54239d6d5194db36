// table_file.cpp: pread/pwrite wrappers with faults that name the file.
#include "table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fault.h"
#include "os_fault_hook.h"

namespace qv {

// Wraps one descriptor in offset-based reads and writes that either finish or raise a Fault built
// from errno. The open functions differ in flags and in what they tolerate, and meet in
// regular_file, which refuses anything but a regular file. Writes and truncations set the
// unsynced_ flag that sync() tests and clears, and successful changes are reported to the
// recorder. Since the message comes from errno, os_fault has to run before another call can change
// it.
void os_fault(const std::string& file, const char* verb) {
  throw Fault(FaultKind::Io, file + ": cannot " + verb + ": " + std::strerror(errno));
}

TableFile::TableFile(TableFile&& other) noexcept
    : fd_(other.fd_),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)),
      writable_(other.writable_),
      unsynced_(other.unsynced_),
      syncs_(other.syncs_) {
  // Leaves the source not open, so its destructor does not close the descriptor that now belongs
  // here.
  other.fd_ = -1;
}

TableFile& TableFile::operator=(TableFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far would leak if it were overwritten; the self check above keeps a
    // self-move from closing the file.
    close();
    fd_ = other.fd_;
    name_ = std::move(other.name_);
    path_ = std::move(other.path_);
    writable_ = other.writable_;
    unsynced_ = other.unsynced_;
    syncs_ = other.syncs_;
    other.fd_ = -1;
  }
  return *this;
}

TableFile::~TableFile() { close(); }

namespace {

// open(2) after the fault hook's Open.
int open_path(const std::string& path, int flags) {
  if (injected_os_fault(OsOp::Open, path) != 0) return -1;
  return ::open(path.c_str(), flags);
}

}  // namespace

TableFile TableFile::open_existing(const std::string& path, bool writable_required) {
  int fd = open_path(path, O_RDWR | O_CLOEXEC);
  bool writable = true;
  // Only a refusal of write access leads to a second, read-only try; another error, such as a
  // missing file, is kept in errno for regular_file to report.
  if (fd < 0 && (errno == EACCES || errno == EROFS) && !writable_required) {
    fd = open_path(path, O_RDONLY | O_CLOEXEC);
    writable = false;
  }
  return regular_file(fd, path, writable);
}

TableFile TableFile::open_read_only(const std::string& path) {
  return regular_file(open_path(path, O_RDONLY | O_CLOEXEC), path, false);
}

TableFile TableFile::regular_file(int fd, const std::string& path, bool writable) {
  if (fd < 0) os_fault(path, "open");
  struct stat st {};
  // open can succeed on a directory or a device, so the type is checked on the descriptor itself,
  // which cannot come to mean another file in between.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw Fault(path + ": not a regular file");
  }
  // From here the object owns the descriptor; before this the failure path has to close it by
  // hand.
  TableFile f(fd, path);
  f.writable_ = writable;
  return f;
}

TableFile TableFile::open_own(const std::string& path, bool writable_required) {
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;  // a FIFO is refused, not waited on
  int fd = open_path(path, O_RDWR | flags);
  bool writable = true;
  if (fd < 0 && (errno == EACCES || errno == EROFS) && !writable_required) {
    fd = open_path(path, O_RDONLY | flags);
    writable = false;
  }
  if (fd < 0 && (errno == ENOENT || errno == ELOOP)) return TableFile();  // nothing, or a link
  return regular_file(fd, path, writable);
}

std::size_t TableFile::read_at(std::uint64_t offset, void* buffer, std::size_t length) const {
  if (injected_os_fault(OsOp::Read, name_) != 0) os_fault(name_, "read");
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    // pread may return less than asked: if 60 of 100 bytes come, the next round asks for 40 at
    // offset + 60.
    const ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      os_fault(name_, "read");
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void TableFile::write_at(std::uint64_t offset, const void* buffer, std::size_t length) {
  if (!writable_) throw Fault(FaultKind::ReadOnly, name_ + ": the file is read-only");
  const OsFault injected = injected_write_fault(name_);
  // An injected fault writes what it lets through (nothing, or the start of a short write)
  // and then fails.
  const std::size_t through = injected.error != 0 ? std::min(length, injected.written) : length;
  const auto* in = static_cast<const char*>(buffer);
  // Set before the first pwrite, so a write that fails halfway still leaves the file marked as
  // needing a sync.
  unsynced_ = unsynced_ || through > 0;
  std::size_t done = 0;
  while (done < through) {
    const ssize_t n = ::pwrite(fd_, in + done, through - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      os_fault(name_, "write");
    }
    done += static_cast<std::size_t>(n);
  }
  // Recorded before an injected error is raised, so the recorder also learns of the part of a
  // short write that reached the file.
  if (os_recording() && done > 0) record_os_event(OsOp::Write, path_, offset, {in, done});
  if (injected.error != 0) {
    // The writes above may have changed errno, and os_fault takes its reason from there.
    errno = injected.error;
    os_fault(name_, "write");
  }
}

std::uint64_t TableFile::size() const {
  struct stat st {};
  if (injected_os_fault(OsOp::Stat, name_) != 0 || fstat(fd_, &st) != 0) os_fault(name_, "stat");
  return static_cast<std::uint64_t>(st.st_size);
}

void TableFile::truncate(std::uint64_t length) {
  // Marked before the attempt, so a failed truncation costs at most one needless sync.
  unsynced_ = true;
  if (injected_os_fault(OsOp::Truncate, name_) != 0 ||
      ftruncate(fd_, static_cast<off_t>(length)) != 0)
    os_fault(name_, "truncate");
  record_os_event(OsOp::Truncate, path_, length);
}

// fdatasync: the data and what reading it back needs (the size), not the times, which no
// reader of ours relies on and which would cost a journal commit of their own.
void TableFile::sync() {
  if (!unsynced_) return;
  if (injected_os_fault(OsOp::Sync, name_) != 0 || fdatasync(fd_) != 0) os_fault(name_, "sync");
  // Reached only on success: after a failed sync the flag stays set, and the next call tries again
  // instead of returning early.
  unsynced_ = false;
  ++syncs_;
  record_os_event(OsOp::Sync, path_);
}

void TableFile::close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second close(), or the destructor after a close(), do nothing.
  fd_ = -1;
}

TableFile::Stamp TableFile::stamp() const {
  struct stat st {};
  if (injected_os_fault(OsOp::Stat, name_) != 0 || fstat(fd_, &st) != 0) os_fault(name_, "stat");
  // Seconds and nanoseconds join into one number: 5 s and 250 ns give 5000000250.
  constexpr std::int64_t kNs = 1000000000;
  return {static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNs + st.st_mtim.tv_nsec,
          static_cast<std::int64_t>(st.st_ctim.tv_sec) * kNs + st.st_ctim.tv_nsec};
}

TableFile::Identity TableFile::identity() const {
  struct stat st {};
  if (injected_os_fault(OsOp::Stat, name_) != 0 || fstat(fd_, &st) != 0) os_fault(name_, "stat");
  // Inode numbers are unique only within one device, so both are needed to tell files apart.
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace qv
