// append_batch.h: many records appended to a table under one hold of the append lock,
// written a block of records at a time.
//
// A bulk append (append from a file, import) builds each new record whole in a string and
// hands it over; the batch writes the records in blocks:
//
//   | Step per block | Bytes written                                   | At offset             |
//   |----------------|-------------------------------------------------|-----------------------|
//   | records        | the block's records, then one 0x1A, one write   | the first new record  |
//   | header         | date (3 bytes) and record count (4 bytes)       | 1                     |
//
// Invariants:
//  1. Shared use: the append lock is taken once when the batch begins and held until
//     finish() (or the destructor); a refused lock leaves locked() false and add() refusing.
//     The table's record and file locks are dropped when the batch begins.
//  2. Between blocks the file is a whole table: the count in the header is the number of
//     records in the file and one 0x1A follows the last, which is what other programs read.
//     A process killed between blocks leaves the records of the blocks before in place; a
//     block (or observed record) whose write fails is taken back, the file as before it,
//     and its records are not counted in added().
//  3. With an observer on the table (an index), every record is shown to it before it joins
//     the pending block (note_appending, the record in the table's buffer, which is then put
//     back as it was). An observer that takes blocks (every index does) gets the block before
//     its write (before_block_write: the index's keys of the block go in with one commit
//     under the index lock, which is held until the write is done), then Appended once, or
//     write_abandoned when the write failed and was taken back. Such a block holds at most
//     kObservedBlockRecords records and four megabytes, so the index lock is held for
//     bounded spells. For an observer that does not, every record is written on its own and
//     announced as append_blank announces a new record (before_write, then Appended).
//  4. A record given to add() is record_length bytes, deletion flag first; set() fills a
//     field as DbfTable::replace would (the same encoding and faults), and writes a memo's
//     text to the memo file before the record that points at it is written. The memos of a
//     block are synced once, before the block's records are written (append_unsynced).
//  5. After finish() the table's buffer holds the last record appended, without a lock.
//  6. withdraw() instead of finish() takes the whole batch back, still under the append lock:
//     first every index entry of the records added (the observer's withdraw_appended), then
//     the table: the bytes that stood after the last record (its end mark) written back
//     over the first new record, the header's date and count put back, the file cut to its
//     old length. The memo file is cut back too unless another station wrote a memo after
//     the batch's first one (then its blocks stay, unused; take_back in memo_file.h). So a
//     batch whose table and memo no other station wrote leaves them byte for byte as they
//     were, and every index holding the entries it held.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbf_table.h"
#include "value.h"

namespace qv {

class AppendBatch {
 public:
  // The most records in a block that an observer (an index) takes at once (four megabytes
  // of records bound it too). Each block costs the index commits and their syncs, and a
  // block insert rewrites about every leaf its keys land in, so bigger blocks rewrite fewer
  // pages; the index lock is held for one block's keys and write (under a tenth of a second
  // for 65,536 keys into an index of a million).
  static constexpr std::uint32_t kObservedBlockRecords = 65536;

  // `observed_block`: the most records in a block an observer takes at once (tests give
  // small blocks).
  explicit AppendBatch(DbfTable& table, std::uint32_t observed_block = kObservedBlockRecords);
  ~AppendBatch();
  AppendBatch(const AppendBatch&) = delete;
  AppendBatch& operator=(const AppendBatch&) = delete;

  // false: another station holds the append lock (shared use); nothing can be added.
  bool locked() const { return locked_; }
  // Tries the append lock again (a batch refused at first).
  bool try_lock();

  DbfTable& table() { return table_; }
  // `record` made a blank record (deletion flag blank, every field blank), in its own space.
  void blank(std::string& record) const { record = table_.header().blank_record(); }
  // Field `index` of `record` set to `value`.
  void set(std::string& record, int index, const Value& value);
  // The record joins the batch; written with its block (at once with an observer).
  void add(std::string_view record);
  // Writes what is pending, releases the append lock and loads the last record appended.
  // A Fault keeps the lock, so that withdraw() can still take the batch back.
  void finish();
  // Takes every record of the batch out again (invariant 6), releases the append lock and
  // leaves the buffer at the end of the file. Returns false when the memo file keeps the
  // batch's memo blocks (another station wrote a memo after them). A Fault leaves the records
  // the batch wrote in the table (with their entries unless the indexes had lost them).
  bool withdraw();

  std::uint32_t added() const { return added_; }
  std::uint32_t last_recno() const { return first_pending_ + pending_records_ - 1; }

 private:
  // What the table was when the batch took the append lock, for withdraw().
  struct Start {
    std::uint32_t count = 0;
    std::uint64_t size = 0;
    std::string tail;  // the bytes after the last record: the end mark (and what follows it)
    std::string date_and_count;  // header bytes 1..7
    DbfHeader header;
    bool changed = false;
    bool memo_open = false;
    MemoFile::Extent memo;
  };

  void flush();
  bool note_observed(std::string_view record);
  void sync_memos();
  void announce_block(std::uint32_t last);
  void write_observed(std::string_view record);
  void note_start();
  void release_lock() noexcept;
  void restore_table();

  DbfTable& table_;
  bool locked_ = false;
  bool finished_ = false;
  std::string pending_;
  std::uint32_t first_pending_ = 1;  // the record number the first pending record gets
  std::uint32_t pending_records_ = 0;
  std::uint32_t observed_block_;
  bool noted_ = false;  // the pending records were shown to the observer, which takes blocks
  bool noted_any_ = false;  // some record of the batch was
  std::uint32_t added_ = 0;
  Start start_;
  bool memos_unsynced_ = false;  // memos written for pending records, not yet synced
  std::uint32_t memo_blocks_ = 0;  // the blocks of the memos written for the batch's records
};

// Field `index` (not a memo) of `record`, a record of `table`, set to `value` as
// AppendBatch::set sets it (the same encoding and faults), with no batch: the records of a
// check made before the batch that writes them.
void set_record_field(const DbfTable& table, std::string& record, int index, const Value& value);

}  // namespace qv
