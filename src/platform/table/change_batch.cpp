// change_batch.cpp: the writer of a batch of record changes.
#include "change_batch.h"

#include <cstring>

#include "append_batch.h"
#include "dbf_field.h"
#include "fault.h"
#include "ofd_lock.h"

namespace qv {

ChangeBatch::ChangeBatch(DbfTable& table) : table_(table) { table_.require_writable(); }

ChangeBatch::~ChangeBatch() { drop(); }

// The lock comes before the read, so the bytes copied are those no other station can change any
// more. In exclusive use no lock is taken and the record is only read.
bool ChangeBatch::try_lock(std::uint32_t recno) {
  if (holds(recno)) return true;
  DbfTable& t = table_;
  if (!t.has_record(recno)) throw Fault("no record " + std::to_string(recno) + " in " + t.path_);
  const bool shared = t.mode_ == OpenMode::Shared;
  if (shared && !qv::try_lock(t.file_.fd(), kLockBase + recno, 1, LockKind::Exclusive, t.path_))
    return false;
  std::string bytes(t.header_.record_length, '\0');
  try {
    if (t.file_.read_at(t.record_offset(recno), bytes.data(), bytes.size()) < bytes.size())
      throw Fault(t.path_ + ": record " + std::to_string(recno) + " ends past the file");
  } catch (...) {
    // The record is not in changes_ yet, so release() would not find this lock and it must be
    // given back here. A lock the table itself holds on the record stays.
    if (shared && t.locked_record_ != recno) qv::unlock(t.file_.fd(), kLockBase + recno, 1);
    throw;
  }
  // The place is taken before the push: with two records held, the third gets place 2. Places stay
  // valid because changes_ only grows until release() clears both containers.
  at_.emplace(recno, changes_.size());
  changes_.push_back({recno, bytes, bytes});
  return true;
}

void ChangeBatch::set(std::uint32_t recno, int index, const Value& value) {
  const auto found = at_.find(recno);
  if (found == at_.end())
    throw Fault(FaultKind::Lock, table_.path_ + ": record " + std::to_string(recno) +
                                     " is not locked for the batch");
  std::string& record = changes_[found->second].after;
  const FieldInfo& f = table_.header_.fields.at(static_cast<std::size_t>(index));
  if (f.type != 'M') return set_record_field(table_, record, index, value);
  if (!value.is_text())
    throw Fault(FaultKind::Type, table_.path_ + ": type mismatch: field " + f.name +
                                     " is M, the value is " + std::string(1, value.type_letter()));
  // Empty text is stored as block 0 and writes nothing to the memo file. The append comes before
  // the record copy is touched, so a Fault from it leaves the copy as it was. Setting the same
  // memo twice appends twice, and only the last block is named.
  const std::uint32_t block =
      value.text().empty() ? 0
                           : table_.writable_memo().append_unsynced(
                                 value.text(), table_.mode_ == OpenMode::Shared, *table_.clock_);
  memos_unsynced_ = memos_unsynced_ || block != 0;
  const std::string bytes = memo_field_bytes(block, f.width);
  std::memcpy(record.data() + f.offset, bytes.data(), bytes.size());
}

void ChangeBatch::commit() {
  // Releases the locks and empties the batch on every way out, whether an early return, a Fault or
  // success.
  struct End {
    ChangeBatch& b;
    ~End() { b.release(); }
  } end{*this};
  if (changes_.empty()) return;
  if (memos_unsynced_) table_.memo_->sync();  // the texts before the records that name them
  memos_unsynced_ = false;
  TableObserver* observer = table_.observer_;
  if (observer && !observer->takes_changes()) return write_each();
  if (observer) {
    try {
      show_observer(*observer);
      observer->before_changes_write(table_);
    } catch (...) {
      // False says that no record has been written yet; write_records passes true because some may
      // have been.
      observer->changes_abandoned(table_, false);
      throw;
    }
  }
  write_records(observer);
  table_.sync();
}

// Each change in the buffer as it is and as it will be; the buffer put back afterwards.
void ChangeBatch::show_observer(TableObserver& observer) {
  DbfTable& t = table_;
  // A copy, since the loop overwrites the buffer. It is declared before put_back, which refers to
  // it and restores from it even when note_change throws.
  const std::string was_record = t.record_;
  const std::uint32_t was_recno = t.recno_;
  const bool was_at_record = t.at_record_;
  struct PutBack {
    DbfTable& t;
    const std::string& record;
    std::uint32_t recno;
    bool at_record;
    ~PutBack() {
      t.record_ = record;
      t.recno_ = recno;
      t.at_record_ = at_record;
    }
  } put_back{t, was_record, was_recno, was_at_record};
  for (const Change& c : changes_) {
    t.recno_ = c.recno;
    t.at_record_ = true;
    t.record_ = c.before;
    observer.note_change(t, false);
    t.record_ = c.after;
    observer.note_change(t, true);
  }
}

// The records, each with one write; a write that fails leaves the records before it written
// and the observer to bring its entries to what the table holds.
void ChangeBatch::write_records(TableObserver* observer) {
  DbfTable& t = table_;
  try {
    // A record set back to its old bytes is not written. If the second of three writes fails, the
    // first record stays new and the third stays old.
    for (const Change& c : changes_)
      if (c.after != c.before) t.file_.write_at(t.record_offset(c.recno), c.after);
  } catch (...) {
    t.drop_window();
    // After a failure the batch's copies no longer tell what the file holds, so a current record
    // of the batch is read again. After success its new bytes are simply copied from the batch.
    if (t.at_record_ && holds(t.recno_)) t.read_record_from_file(t.recno_);
    if (observer) observer->changes_abandoned(t, true);
    throw;
  }
  t.drop_window();
  t.mark_changed();
  if (t.at_record_ && holds(t.recno_)) t.record_ = changes_[at_.at(t.recno_)].after;
  if (observer) observer->changes_written(t);
}

// For an observer that follows single changes: each record written as a replace of the
// whole record, the observer told as for any replace.
void ChangeBatch::write_each() {
  DbfTable& t = table_;
  for (const Change& c : changes_) {
    t.recno_ = c.recno;
    t.at_record_ = true;
    // The buffer must hold the old bytes when write_change is given the new ones. The table is
    // left on the last record of the batch.
    t.record_ = c.before;
    t.write_change(0, c.after);
  }
  t.sync();
}

void ChangeBatch::drop() noexcept { release(); }

void ChangeBatch::finish() noexcept {
  release();
  if (table_.observer_ && table_.observer_->takes_changes())
    table_.observer_->changes_ended(table_);
}

// Safe to repeat: the first call empties changes_, so the destructor finds nothing to unlock after
// a commit. The table's own record lock outlives the batch.
void ChangeBatch::release() noexcept {
  DbfTable& t = table_;
  if (t.mode_ == OpenMode::Shared)
    for (const Change& c : changes_)
      if (t.locked_record_ != c.recno) qv::unlock(t.file_.fd(), kLockBase + c.recno, 1);
  changes_.clear();
  at_.clear();
  memos_unsynced_ = false;
}

}  // namespace qv
