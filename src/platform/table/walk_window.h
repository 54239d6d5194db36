// walk_window.h: the records of a walk's next entries (an index walk over a table larger
// than its blocks' budget, record_blocks.h), read in file order and served in the walk's.
//
// The walk names the records of its next entries, up to room() of them, in its own order;
// the window reads them in record-number order, a stretch where they lie close together in
// one read, a record that lies alone in a read of its own, and keeps each one's bytes in a
// slot of its own in the walk's order. So the file is read from front to back once for each
// window, in large reads, instead of once for each record.
// Invariants:
//  1. As the blocks do (record_blocks.h invariant 1), the window lives only as long as its
//     owner says (DbfTable: from begin_scan to end_scan); clear() drops it. Nothing here asks
//     the file whether a record changed since it was read: the owner patches every write of
//     its own (patch) and reads a record afresh where it must.
//  2. It holds only records 1 .. count as the file held them when it was read (read): a
//     record past that count, appended since, or one whose read came short, is not held.
//  3. A record is read with the one before it (in record-number order) when the bytes
//     between them are at most kGapBytes and the read stays within kReadBytes; else it
//     begins a read of its own.
//  4. Slots, their record numbers and the index by record number take record length +
//     kSlotCost bytes for each record: at most the budget given to room() (or kMinRoom
//     records' worth, when that is more).
//  5. serve(n) takes the slot after the one served last when that slot holds record n (the
//     walk as it named its records), else the slot that the index by record number gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table_file.h"

namespace qv {

class WalkWindow {
 public:
  static constexpr std::size_t kGapBytes = 16 * 1024;
  static constexpr std::size_t kReadBytes = 1u << 20;
  // A slot's record number in the walk's order, here and in the list the walk names next
  // with (4 bytes each), its entry in the index by record number and in that index's sort
  // (8 bytes each).
  static constexpr std::size_t kSlotCost = 24;
  static constexpr std::size_t kMinRoom = 1024;

  // How many records a window of `budget` bytes holds (at least kMinRoom).
  static std::size_t room(std::size_t budget, std::size_t record_length);

  // Where the records are: the table's header length and record length.
  void configure(std::uint64_t first_offset, std::size_t record_length);
  // The records `recnos` names (the walk's order, any of them 1 .. count), read from `file`
  // in place of those held before; `recnos` takes the list given before, to be used again.
  void read(const TableFile& file, std::uint32_t count, std::vector<std::uint32_t>& recnos);
  // Record n into `out` (record length bytes) when the window holds it; false otherwise.
  bool serve(std::uint32_t n, char* out);
  // The bytes at `offset` of record n, as written, in every slot that holds it.
  void patch(std::uint32_t n, std::size_t offset, std::string_view bytes);
  void clear();
  bool empty() const { return order_.empty(); }
  std::size_t bytes_held() const { return bytes_.size() + order_.size() * kSlotCost; }

 private:
  void sort_by_recno();
  std::size_t stretch_end(std::size_t from) const;
  void read_stretch(const TableFile& file, std::size_t from, std::size_t to);
  std::uint32_t slot_of(std::uint32_t n) const;  // order_.size() when not held
  char* slot_bytes(std::size_t slot) { return bytes_.data() + slot * record_length_; }

  std::uint64_t first_offset_ = 0;
  std::size_t record_length_ = 1;
  std::vector<std::uint32_t> order_;  // by slot: the record it holds, 0 when none
  std::vector<std::uint64_t> by_recno_;  // record << 32 | slot, sorted: the records held
  std::vector<std::uint64_t> spare_;  // the sort's second list
  std::string bytes_;  // by slot: the record's bytes
  std::string stretch_;  // one read's bytes
  std::size_t next_ = 0;  // the slot after the one served last
};

}  // namespace qv
