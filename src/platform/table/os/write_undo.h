// write_undo.h: writes to one file that can be taken back, for the appends whose write fails
// part way (a full disk): the file is put back byte for byte as it was.
//
// Before each write made through it, a WriteUndo keeps the bytes the write covers inside
// the file as it was when the WriteUndo was made; undo() truncates the file to that size and
// writes the kept bytes back, the last write's first.
// Invariants:
//  1. Only bytes that were in the file are kept (for an append, the end mark it overwrites
//     and a header field), never the bytes written past the end: the truncation takes those.
//  2. undo() never throws. It returns true when the file has its old size again (what was
//     appended is gone), false when even the truncation failed (a dead disk, a kill in a
//     test): then what was written may still be there, and the caller treats it as written.
//  3. A write through it that fails has still been kept, so undo() also takes back the part
//     of a short write that reached the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table_file.h"

namespace qv {

class WriteUndo {
 public:
  explicit WriteUndo(TableFile& file) : file_(file), size_(file.size()) {}
  WriteUndo(const WriteUndo&) = delete;
  WriteUndo& operator=(const WriteUndo&) = delete;

  void write_at(std::uint64_t offset, std::string_view bytes);
  bool undo() noexcept;

 private:
  TableFile& file_;
  std::uint64_t size_;  // the file's size before the first write
  std::vector<std::pair<std::uint64_t, std::string>> kept_;  // offset, bytes before a write
};

}  // namespace qv
