// table_file.h: one open file of the table engine (table, memo file, index), read and
// written by offset. Everything that stores bytes goes through this class.
//
// Invariants:
//  1. Every failure of the system (other than a short read at the end of the file) is the
//     Fault "FILE: cannot VERB: reason" (os_fault); a call the system interrupts (EINTR)
//     is made again, never reported.
//  2. read_at returns the number of bytes read; fewer than asked only at the end of the file.
//  3. write_at writes everything or throws; it never moves a shared file position (pread and
//     pwrite only), so two users of one descriptor cannot disturb each other.
//  4. The descriptor is closed exactly once, by the destructor or close().
//  5. Every open, read_at, write_at, size, identity, stamp, sync and truncate asks the fault
//     hook first (os_fault_hook.h), with name(); the recorder is told of every write, sync
//     and truncation with path(), the file's own name, even where faults name another.
//  6. Nothing here creates a file: NewFile (new_file.h) does, and wraps its descriptor.
//  7. sync() puts on the disk every write and truncation made through this object since its
//     last sync (fdatasync: the bytes and the size); with none made it does nothing, so a
//     caller syncs before each acknowledgement without paying for the ones already on the
//     disk. syncs() counts the syncs made, so a caller can tell whether one followed a
//     change it made (unsynced() false, or syncs() moved on since).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

class TableFile {
 public:
  TableFile() = default;
  TableFile(int fd, std::string name) : fd_(fd), name_(name), path_(std::move(name)) {}
  TableFile(TableFile&& other) noexcept;
  TableFile& operator=(TableFile&& other) noexcept;
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;
  ~TableFile();

  // Opens an existing file for reading and writing (read only when that is all the
  // permissions allow and `writable_required` is false).
  static TableFile open_existing(const std::string& path, bool writable_required);
  // Opens an existing file for reading only.
  static TableFile open_read_only(const std::string& path);
  // Opens, as open_existing, the file that the name holds itself, never through a link:
  // the file a new one will replace (new_file.h), to lock or read it. Not open when the name
  // holds no file of its own (nothing, or a link).
  static TableFile open_own(const std::string& path, bool writable_required);
  // New files are made only by NewFile (new_file.h).

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  void set_name(std::string name) {  // after a rename
    name_ = name;
    path_ = std::move(name);
  }
  // The name faults give and the fault hook is asked with, where it is not the file's own
  // (a work file that stands for the file it will become); the recorder still gets path().
  void set_fault_name(std::string name) { name_ = std::move(name); }
  const std::string& path() const { return path_; }
  bool writable() const { return writable_; }

  std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t length) const;
  void write_at(std::uint64_t offset, const void* buffer, std::size_t length);
  void write_at(std::uint64_t offset, std::string_view bytes) {
    write_at(offset, bytes.data(), bytes.size());
  }
  std::uint64_t size() const;
  void truncate(std::uint64_t length);
  void sync();
  // sync() even with no write made through this object since its last: the writes other
  // opens of the file made.
  void sync_all() {
    unsynced_ = true;
    sync();
  }
  bool unsynced() const { return unsynced_; }
  std::uint64_t syncs() const { return syncs_; }
  void close();

  // Identity of the file on disk, to tell whether two names are one file.
  struct Identity {
    std::uint64_t device = 0, inode = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
  };
  Identity identity() const;

  // What tells whether the file changed since it was last looked at: its size and the
  // times of its last change, in nanoseconds. Equal stamps mean no write came between,
  // unless the write fell in the same tick of the file system's clock as the one before.
  struct Stamp {
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0, changed_ns = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  Stamp stamp() const;

 private:
  // Wraps the descriptor of an open (or a Fault for the open that failed, fd < 0).
  static TableFile regular_file(int fd, const std::string& path, bool writable);

  int fd_ = -1;
  std::string name_;
  std::string path_;  // where the bytes go
  bool writable_ = true;
  bool unsynced_ = false;  // a write or truncation since the last sync
  std::uint64_t syncs_ = 0;
};

// Raises the Fault "FILE: cannot VERB: <errno text>" for the errno of the failed call.
[[noreturn]] void os_fault(const std::string& file, const char* verb);

}  // namespace qv
