// sync_group.h: the changes of a batch put on the disk a group at a time, so that a scan
// that changes many records pays for one sync per group, not one per record.
//
// A batch (the delete and recall scans, many lines of quorvel-db edit from a pipe) counts
// each change it makes with add() and shows or answers only what is on the disk.
// Invariants:
//  1. add() syncs the table once kChanges changes are pending or the first of them was made
//     kMs ago (on the table's clock), whichever comes first, and then returns true: every
//     change counted so far is on the disk and may be shown.
//  2. sync() puts every change made so far on the disk (DbfTable::sync; the memo file and
//     the indexes are synced by their own writes) and leaves nothing pending.
//  3. Nothing is synced by the destructor: a batch that ends calls sync() before it shows
//     its last count; one that ends in a Fault acknowledges nothing more.
#pragma once

#include <cstdint>

#include "dbf_table.h"

namespace qv {

class SyncGroup {
 public:
  static constexpr std::uint32_t kChanges = 200;
  static constexpr std::int64_t kMs = 20;

  explicit SyncGroup(DbfTable& table) : table_(table) {}

  bool add();
  bool due() const;
  void sync();
  std::uint32_t pending() const { return pending_; }

 private:
  DbfTable& table_;
  std::uint32_t pending_ = 0;
  std::int64_t first_ms_ = 0;
};

}  // namespace qv
