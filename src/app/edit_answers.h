// edit_answers.h: the result lines of quorvel-db edit, each held back until the change it
// acknowledges is on the disk, so that many lines from a pipe share one sync.
//
// Invariants:
//  1. A result is given out (ready) only once every table write made before it was added is
//     on the disk: the table was clean when it was added, or a sync of the table followed.
//     An index change is on the disk when it returns and a memo's text before its record is
//     written (doc/indexes.md, doc/dbf-format.md), so the table file is all there is to wait
//     for.
//  2. Results are given out in the order they were added.
//  3. The lines are synced in groups (sync_group.h): add() syncs when its group is full or
//     old; the caller syncs before it waits for more input, and at the end.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "dbf_table.h"
#include "sync_group.h"

namespace qv {

class EditAnswers {
 public:
  explicit EditAnswers(DbfTable& table) : table_(table), group_(table) {}

  // The result of a line whose change (if it made one) has just been written.
  void add(std::string result);
  // The results now on the disk, taken out in order.
  std::vector<std::string> ready();
  // Syncs the table: every result held is then ready. When the system refuses, each "ok"
  // held becomes "error: " and the reason (its change may or may not be on the disk).
  void sync();
  std::size_t held() const { return held_.size(); }

 private:
  struct Held {
    std::string result;
    std::uint64_t syncs;  // the table's syncs() when it was added
    bool on_disk;  // the table was clean then
  };
  DbfTable& table_;
  SyncGroup group_;
  std::deque<Held> held_;
};

}  // namespace qv
