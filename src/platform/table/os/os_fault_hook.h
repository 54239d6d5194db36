// os_fault_hook.h: the one place where tests make the file layer's system calls fail.
//
// Invariants:
//  1. With no hook set (the program's normal state) every operation goes to the system.
//  2. The hook is asked before every operation the file layer does on the file system (the
//     writes, fsyncs, renames, truncations and removals; the opens, creations, reads, looks
//     at a name and directory listings), with the path the operation works on; a non-zero
//     errno it returns makes that operation fail with that errno before anything is done,
//     exactly as if the system had refused it.
//  3. A hook is asked only about the operations it was set for: by default those that change
//     a file (kChangingOps); a test that fails opens or reads sets it for kAllOsOps.
//  4. A write may instead be answered with a short write (OsFault::short_write): the first
//     `written` bytes reach the file, then the write fails with the errno, as a disk that
//     fills up in the middle of a write does. For any other operation `written` means nothing.
//  5. Locks never ask the hook.
//  6. A recorder (tests only, set_os_recorder) is told, after it went through, of every write
//     (with the offset and the bytes that reached the file), truncation, fsync of a file or
//     of a directory, rename and removal, in the order they were made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

// Open: an existing file or directory opened. Create: a new file or directory made. Stat: a
// look at what a name holds. List: a directory's names read.
enum class OsOp { Write, Sync, Rename, Truncate, Remove, Open, Create, Read, Stat, List };

constexpr unsigned os_op_bit(OsOp op) { return 1u << static_cast<unsigned>(op); }
inline constexpr unsigned kChangingOps = os_op_bit(OsOp::Write) | os_op_bit(OsOp::Sync) |
                                         os_op_bit(OsOp::Rename) | os_op_bit(OsOp::Truncate) |
                                         os_op_bit(OsOp::Remove);
inline constexpr unsigned kAllOsOps = (os_op_bit(OsOp::List) << 1) - 1;

// The hook's answer: 0 goes on; an errno fails the operation, after `written` bytes of a write.
struct OsFault {
  OsFault(int e = 0) : error(e) {}  // not explicit: a hook answers with a plain errno
  static OsFault short_write(std::size_t bytes, int e) {
    OsFault f(e);
    f.written = bytes;
    return f;
  }
  int error = 0;
  std::size_t written = 0;
};

using OsFaultHook = std::function<OsFault(OsOp, const std::string& path)>;

// Tests only: sets (or, with an empty hook, clears) the hook for the whole process, asked
// about the operations in `ops` (a set of os_op_bit).
void set_os_fault_hook(OsFaultHook hook, unsigned ops = kChangingOps);

// The layer's own check before an operation: the errno to fail with, or 0 to go on. Sets
// errno when it returns non-zero.
int injected_os_fault(OsOp op, const std::string& path);
// The same before a write: the errno and how many bytes to write before failing with it.
OsFault injected_write_fault(const std::string& path);

// What a change to the file system that went through was: for Write the offset and the bytes
// written; for Truncate the new length in `offset`; for Rename the new name in `to`; for Sync
// `directory` tells a directory's fsync (the renames in it) from a file's.
struct OsEvent {
  OsOp op = OsOp::Write;
  std::string path;
  std::string to;
  std::uint64_t offset = 0;
  std::string bytes;
  bool directory = false;
};

using OsRecorder = std::function<void(const OsEvent&)>;

// Tests only: sets (or, with an empty function, clears) the recorder for the whole process.
void set_os_recorder(OsRecorder recorder);
// The layer's own report of a change that went through; nothing when no recorder is set.
bool os_recording();
void record_os_event(OsOp op, const std::string& path, std::uint64_t offset = 0,
                     std::string_view bytes = {});
void record_os_rename(const std::string& from, const std::string& to);
void record_os_directory_sync(const std::string& directory);

}  // namespace qv
