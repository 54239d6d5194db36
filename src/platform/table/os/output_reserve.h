// output_reserve.h: disk blocks reserved ahead for a long text written to an open file
// descriptor (quorvel-db dump into a file), so that the file system allocates them in one
// step rather than a page at a time as the writes come.
//
// Invariants:
//  1. Blocks are reserved only when the descriptor names a regular file that is empty, is
//     not open for appending (another writer may share an appended file), is written from
//     its start, and lies on an ext2/3/4 file system, where a reserve made ahead saves the
//     writes a quarter of their time (on tmpfs it costs more than the writes: its pages are
//     cleared as they are reserved); for anything else (a pipe, a terminal, a file holding
//     data, another file system) nothing is done.
//  2. The reserve lies past the file's end (fallocate with FALLOC_FL_KEEP_SIZE): the file's
//     size is at every moment what was written, also when the program is killed.
//  3. release() (and the destructor) gives back the blocks past the end that the writes did
//     not fill: the file is cut to its own size, which drops them. Nothing here ever throws
//     or reports a failure: a reserve that cannot be made or given back costs only speed,
//     or, after a kill, disk space until the file is cut or removed.
//  4. Both steps ask the fault hook (OsOp::Write, OsOp::Truncate, path "<fd N>"): an
//     injected errno skips the step.
#pragma once

#include <cstdint>

namespace qv {

class OutputReserve {
 public:
  OutputReserve(int fd, std::uint64_t bytes);
  ~OutputReserve() { release(); }
  OutputReserve(const OutputReserve&) = delete;
  OutputReserve& operator=(const OutputReserve&) = delete;

  bool held() const { return held_; }
  void release();

 private:
  int fd_;
  bool held_ = false;
};

}  // namespace qv
