// append_batch.cpp: the block writer of bulk appends.
#include "append_batch.h"

#include <algorithm>
#include <cstring>

#include "dbf_field.h"
#include "fault.h"
#include "ofd_lock.h"

namespace qv {
namespace {

// A block's bytes at most: without an index, the size of one write; with one, a bound on the
// keys a block's commit takes as well (kObservedBlockRecords bounds them too).
constexpr std::size_t kBlockBytes = 1 << 20;
constexpr std::size_t kObservedBlockBytes = 4 << 20;

}  // namespace

AppendBatch::AppendBatch(DbfTable& table, std::uint32_t observed_block)
    : table_(table), observed_block_(std::max<std::uint32_t>(observed_block, 1)) {
  table_.require_writable();
  try_lock();
}

AppendBatch::~AppendBatch() {
  try {
    finish();
  } catch (...) {  // the records of the blocks written stay; the lock goes with the file
  }
}

bool AppendBatch::try_lock() {
  if (locked_) return true;
  if (table_.mode_ == OpenMode::Shared) {
    if (!qv::try_lock(table_.file_.fd(), kLockBase, 1, LockKind::Exclusive, table_.path_))
      return false;
    table_.release_locks();
  }
  locked_ = true;
  finished_ = false;
  first_pending_ =
      (table_.mode_ == OpenMode::Shared ? table_.count_from_file() : table_.count_) + 1;
  note_start();
  return true;
}

void AppendBatch::note_start() {
  DbfTable& t = table_;
  start_.count = first_pending_ - 1;
  start_.size = t.file_.size();
  const std::uint64_t end = t.record_offset(first_pending_);
  start_.tail.resize(start_.size > end ? static_cast<std::size_t>(start_.size - end) : 0);
  start_.tail.resize(t.file_.read_at(end, start_.tail.data(), start_.tail.size()));
  start_.date_and_count.resize(7);
  start_.date_and_count.resize(t.file_.read_at(1, start_.date_and_count.data(), 7));
  start_.header = t.header_;
  start_.changed = t.changed_;
  start_.memo_open = t.memo_->is_open();
  if (start_.memo_open) start_.memo = t.memo_->extent();
  memo_blocks_ = 0;
}

void AppendBatch::set(std::string& record, int index, const Value& value) {
  const FieldInfo& f = table_.header_.fields.at(static_cast<std::size_t>(index));
  if (f.type == 'M') {
    if (!value.is_text())
      throw Fault(FaultKind::Type, table_.path_ + ": type mismatch: field " + f.name +
                                       " is M, the value is " +
                                       std::string(1, value.type_letter()));
    const std::uint32_t block =
        value.text().empty() ? 0
                             : table_.writable_memo().append_unsynced(
                                   value.text(), table_.mode_ == OpenMode::Shared, *table_.clock_);
    if (block != 0) {
      memo_blocks_ += table_.memo_->block_count(value.text().size());
      memos_unsynced_ = true;
    }
    const std::string bytes = memo_field_bytes(block, f.width);
    std::memcpy(record.data() + f.offset, bytes.data(), bytes.size());
    return;
  }
  set_record_field(table_, record, index, value);
}

void set_record_field(const DbfTable& table, std::string& record, int index, const Value& value) {
  const FieldInfo& f = table.header().fields.at(static_cast<std::size_t>(index));
  if (f.type == 'M') throw Fault(table.path() + ": internal: a memo field needs its batch");
  if (record.size() != table.header().record_length)
    throw Fault(table.path() + ": internal: a record of " + std::to_string(record.size()) +
                " bytes");
  const std::string bytes = encode_field(f, value, table.path());
  std::memcpy(record.data() + f.offset, bytes.data(), bytes.size());
}

void AppendBatch::add(std::string_view record) {
  if (!locked_) throw Fault(FaultKind::Lock, table_.path_ + ": the append lock is not held");
  if (record.size() != table_.header_.record_length)
    throw Fault(table_.path_ + ": a record of " + std::to_string(record.size()) + " bytes, not " +
                std::to_string(table_.header_.record_length));
  if (table_.observer_ && !note_observed(record)) {
    flush();  // nothing pending, unless the observer changed its answer
    write_observed(record);
    return;
  }
  pending_.append(record);
  ++pending_records_;
  ++added_;
  if (pending_.size() >= (noted_ ? kObservedBlockBytes : kBlockBytes) ||
      (noted_ && pending_records_ >= observed_block_))
    flush();
}

// Shows the observer the record as the next one appended, the buffer put back afterwards.
// false: the observer follows single appends only.
bool AppendBatch::note_observed(std::string_view record) {
  DbfTable& t = table_;
  const std::string was_record = t.record_;
  const std::uint32_t was_recno = t.recno_;
  const bool was_at_record = t.at_record_;
  bool takes_blocks = false;
  try {
    t.recno_ = first_pending_ + pending_records_;
    t.at_record_ = true;
    t.record_.assign(record);
    takes_blocks = t.observer_->note_appending(t);
  } catch (...) {
    t.record_ = was_record;
    t.recno_ = was_recno;
    t.at_record_ = was_at_record;
    throw;
  }
  t.record_ = was_record;
  t.recno_ = was_recno;
  t.at_record_ = was_at_record;
  noted_ = noted_ || takes_blocks;
  noted_any_ = noted_any_ || takes_blocks;
  return takes_blocks;
}

// A block that fails to be written is taken back by the table (write_appended): its records
// are dropped from the batch, which goes on from where the file ends. A noted block passes
// the observer first (before_block_write) and is announced after (Appended), or abandoned.
void AppendBatch::flush() {
  if (pending_records_ == 0) return;
  const std::uint32_t records = pending_records_;
  const std::uint32_t last = first_pending_ + records - 1;
  const bool noted = noted_;
  noted_ = false;
  bool in_file = false;
  try {
    sync_memos();
    if (noted) table_.observer_->before_block_write(table_, first_pending_, last);
    table_.write_appended(first_pending_, pending_, in_file);
  } catch (...) {
    if (in_file) {
      table_.drop_window();
      first_pending_ += records;
      if (noted) announce_block(last);
    } else {
      added_ -= records;
      if (noted) table_.notify_abandoned();
    }
    pending_.clear();
    pending_records_ = 0;
    throw;
  }
  table_.drop_window();
  first_pending_ += records;
  if (noted) announce_block(last);
  pending_.clear();
  pending_records_ = 0;
}

// The memos of the records about to be written on the disk before the records that point
// at them: one sync for the block's memos instead of one for each.
void AppendBatch::sync_memos() {
  if (!memos_unsynced_) return;
  table_.memo_->sync();
  memos_unsynced_ = false;
}

// Appended for a block written: the buffer holds its last record.
void AppendBatch::announce_block(std::uint32_t last) {
  DbfTable& t = table_;
  const std::size_t length = t.header_.record_length;
  t.record_.assign(pending_, pending_.size() - length, length);
  t.recno_ = last;
  t.at_record_ = true;
  t.notify(TableEvent::Appended);
}

// One record as append_blank adds one, but written whole: the observer sees it in the
// buffer before the write, and Appended after it (write_abandoned when it was taken back).
void AppendBatch::write_observed(std::string_view record) {
  DbfTable& t = table_;
  const std::uint32_t n = first_pending_;
  const std::string was_record = t.record_;
  const std::uint32_t was_recno = t.recno_;
  const bool was_at_record = t.at_record_;
  bool in_file = false;
  try {
    t.recno_ = n;
    t.at_record_ = true;
    t.record_.assign(record);
    sync_memos();
    t.notify_before_write(TableEvent::Appended);
    t.write_appended(n, t.record_, in_file);
  } catch (...) {
    if (in_file) {
      ++added_;
      ++first_pending_;
      t.drop_window();
      t.notify(TableEvent::Appended);
    } else {
      t.record_ = was_record;
      t.recno_ = was_recno;
      t.at_record_ = was_at_record;
      t.notify_abandoned();
    }
    throw;
  }
  ++added_;
  ++first_pending_;
  t.drop_window();
  t.notify(TableEvent::Appended);
}

void AppendBatch::release_lock() noexcept {
  locked_ = false;
  if (table_.mode_ == OpenMode::Shared) qv::unlock(table_.file_.fd(), kLockBase, 1);
}

// A failed flush keeps the append lock, so that withdraw() can still take the batch back;
// the destructor (or finish again) then lets it go.
void AppendBatch::finish() {
  if (!locked_ || finished_) return;
  flush();
  finished_ = true;
  if (noted_any_ && table_.observer_) table_.observer_->appending_ended(table_);
  release_lock();
  if (added_ > 0) table_.load(first_pending_ - 1);
}

bool AppendBatch::withdraw() {
  if (!locked_ || finished_) return true;
  finished_ = true;
  struct Release {
    AppendBatch& b;
    ~Release() { b.release_lock(); }
  } release{*this};
  pending_.clear();  // never written
  pending_records_ = 0;
  if (noted_) table_.notify_abandoned();  // the observer forgets what it noted of them
  noted_ = false;
  DbfTable& t = table_;
  const std::uint32_t first = start_.count + 1, last = first_pending_ - 1;
  if (last >= first && t.observer_) t.observer_->withdraw_appended(t, first, last);
  restore_table();
  first_pending_ = first;
  added_ = 0;
  t.load(t.count_ + 1);
  // A memo file the batch made (the table had none) keeps what was written to it; so does
  // one whose allocation lock stays busy. Blocks that stay are unused: no record has them.
  if (!start_.memo_open) return !t.memo_->is_open();
  try {
    return t.memo_->take_back(start_.memo, memo_blocks_, t.mode_ == OpenMode::Shared, *t.clock_);
  } catch (const Fault&) { return false; }
}

// The end mark back where the old records end, the header's date and count, then the cut:
// a kill between them leaves the old records whole, with the end mark or the header's
// count where they end.
void AppendBatch::restore_table() {
  DbfTable& t = table_;
  t.drop_window();
  if (!start_.tail.empty()) t.file_.write_at(t.record_offset(start_.count + 1), start_.tail);
  if (!start_.date_and_count.empty()) t.file_.write_at(1, start_.date_and_count);
  t.file_.truncate(start_.size);
  t.count_ = start_.count;
  t.header_ = start_.header;
  t.changed_ = start_.changed;
}

}  // namespace qv
