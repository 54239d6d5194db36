// record_blocks.h: the records that a long scan's jumps read (an index walk), kept in blocks
// of whole records so that a walk in another order than the file's costs one read per block,
// not one per record.
//
// Block b holds records b * per_block + 1 .. (b + 1) * per_block (fewer when the table ended
// there when it was read): per_block = max(1, kBlockBytes / record length).
// Invariants:
//  1. The blocks live only as long as their owner says (DbfTable: from begin_scan to
//     end_scan); clear() drops them all. Nothing here asks the file whether a record
//     changed since its block was read: the owner patches every write of its own (patch)
//     and reads a record afresh where it must (a lock, a check of a changed key).
//  2. Blocks are read only after kJumpsFirst jumps of the scan (a short scan, one screen of
//     the browse, reads its few records alone) and only while the blocks held stay within
//     the budget (kBudget unless set_budget gave another); past that a record is read alone,
//     so a table larger than the budget costs at most what it costs without blocks.
//  3. A block never serves a record past the records it was read with: a record appended
//     since its block was read reads the block again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table_file.h"

namespace qv {

class RecordBlocks {
 public:
  static constexpr std::size_t kBlockBytes = 64 * 1024;
  static constexpr std::size_t kBudget = 128u << 20;
  static constexpr std::uint32_t kJumpsFirst = 256;

  // Where the records are: the table's header length and record length.
  void configure(std::uint64_t first_offset, std::size_t record_length);
  // Record n (1 .. count) into `out` (record length bytes), from its block, which is read
  // from `file` when it is not held and may be. False: the caller reads the record alone.
  bool read(const TableFile& file, std::uint32_t count, std::uint32_t n, char* out);
  // The bytes at `offset` of record n, as written, in its block when one holds it.
  void patch(std::uint32_t n, std::size_t offset, std::string_view bytes);
  // A hint that record n is read soon: its bytes are brought into the processor's cache when
  // a block holds them (a walk's jumps land all over the blocks).
  void prefetch(std::uint32_t n) const;
  void clear();
  std::size_t bytes_held() const { return held_; }
  // The bytes of blocks held at most (invariant 2); kept by configure and clear.
  void set_budget(std::size_t bytes) { budget_ = bytes; }
  std::size_t budget() const { return budget_; }

 private:
  std::uint64_t first_offset_ = 0;
  std::size_t record_length_ = 1;
  std::uint32_t per_block_ = 1;
  std::vector<std::string> blocks_;  // by block number; empty: not read
  std::size_t held_ = 0;
  std::size_t budget_ = kBudget;
  std::uint32_t jumps_ = 0;
};

}  // namespace qv
