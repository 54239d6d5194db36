// change_batch.h: changes to many records of a table made as one step: each record locked
// and its new bytes built first, then every index entry they move put in with one commit
// per index, then the records written and the table synced once.
//
//   | Step of commit()          | Writes                                              |
//   |---------------------------|-----------------------------------------------------|
//   | memos                     | the memo file synced (the texts were written by set) |
//   | before_changes_write      | per index: table synced, pages, sync, header, sync   |
//   | the records               | each changed record whole, one write each            |
//   | changes_written, sync     | the table synced                                     |
//
// Invariants:
//  1. Shared use: a record joins the batch only under its record lock (try_lock, one try),
//     read afresh from the file once locked; the locks are held until commit() or drop()
//     ends the batch, so no other station changes a record of the batch meanwhile. The
//     table's own lock (lock_record) is the same lock for this open: an unlock of the table
//     while a batch holds the record releases it for the batch too, so a caller ends the
//     batch before it changes a record of it another way.
//  2. A record is in the batch once: a second change of it is made on the batch's copy, so
//     the batch writes what the changes made one after another would have left.
//  3. Nothing is written to the table before commit(), but memo text: set() writes a memo's
//     text to new blocks at once (unsynced); commit() syncs the memo file before anything
//     that names those blocks is written, and a batch dropped leaves them unused.
//  4. With an observer that takes changes (every index), the observer sees every change
//     before any record is written (note_change) and moves every entry before the first
//     record write (before_changes_write), so no index change fails after its table write;
//     a record write that fails ends in changes_abandoned(true), after which the index holds
//     what the table holds. An observer that does not take them sees each record written as
//     a replace of the whole record.
//  5. commit() returns once every record is written and the table synced: each change is
//     then on the disk. A Fault from it leaves each record old or new, the indexes agreeing.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbf_table.h"
#include "value.h"

namespace qv {

class ChangeBatch {
 public:
  explicit ChangeBatch(DbfTable& table);
  ~ChangeBatch();
  ChangeBatch(const ChangeBatch&) = delete;
  ChangeBatch& operator=(const ChangeBatch&) = delete;

  // Record `recno` (in the table) locked for the batch and read from the file; false when
  // another station holds its lock. True at once for a record already in the batch.
  bool try_lock(std::uint32_t recno);
  bool holds(std::uint32_t recno) const { return at_.count(recno) != 0; }
  // Field `index` of record `recno` (held) set to `value` in the batch's copy, encoded as
  // DbfTable::replace encodes it (the same faults); a memo's text written to the memo file.
  void set(std::uint32_t recno, int index, const Value& value);
  std::size_t size() const { return changes_.size(); }
  bool empty() const { return changes_.empty(); }

  // Writes the batch (the table above) and ends it: the locks released, the batch empty.
  // A Fault ends it too (invariant 5).
  void commit();
  // Ends the batch with nothing written to the table.
  void drop() noexcept;
  // After the last commit of a run of batches: the observer gives back the pages the
  // commits freed and their lists' pages (changes_ended), so that none is lost when the
  // open ends. A batch not finished (a killed process) leaves them unused until a build.
  void finish() noexcept;

 private:
  struct Change {
    std::uint32_t recno;
    std::string before;  // the record as read under its lock
    std::string after;  // as the batch writes it
  };
  void show_observer(TableObserver& observer);
  void write_records(TableObserver* observer);
  void write_each();
  void release() noexcept;

  DbfTable& table_;
  std::vector<Change> changes_;
  std::unordered_map<std::uint32_t, std::size_t> at_;  // record -> its place in changes_
  bool memos_unsynced_ = false;
};

}  // namespace qv
