// dbf_table.cpp: opening, reading, changing and locking one table.
#include "dbf_table.h"

#include <algorithm>
#include <cstring>

#include "date.h"
#include "dbf_binary_field.h"
#include "dbf_field.h"
#include "fault.h"
#include "new_file.h"
#include "ofd_lock.h"
#include "os_replace.h"
#include "record_blocks.h"
#include "table_files.h"
#include "table_pack.h"
#include "walk_window.h"
#include "write_undo.h"

namespace qv {
namespace {

constexpr char kEndOfFile = 0x1A;

}  // namespace

// Another program that keeps to the record-lock convention but knows nothing of the open
// mark must not lock a record of a table held exclusively (its later write would go to a
// file that a pack replaced): the exclusive open takes every lock of the convention, the
// append byte, all records and the file range, in one try, and keeps them.
bool hold_convention_locks(TableFile& f) {
  return try_lock(f.fd(), kLockBase, 1 + kFileLockLength, LockKind::Exclusive, f.name());
}

std::unique_ptr<DbfTable> DbfTable::open(const std::string& path, OpenMode mode, OsClock& clock) {
  std::unique_ptr<DbfTable> t(new DbfTable());
  t->blocks_ = std::make_unique<RecordBlocks>();
  t->walk_ = std::make_unique<WalkWindow>();
  t->path_ = path;
  t->mode_ = mode;
  t->clock_ = &clock;
  const LockKind mark = mode == OpenMode::Shared ? LockKind::Shared : LockKind::Exclusive;
  for (;;) {
    if (!recover_interrupted_rewrite(path, clock)) return nullptr;
    t->file_ = TableFile::open_existing(path, mode == OpenMode::Exclusive);
    if (!try_lock(t->file_.fd(), kOpenMark, 1, mark, path)) return nullptr;
    // A pack may have died past its commit point between the look and the mark: then this
    // is the old table, to be left for the recovery.
    if (!rewrite_committed(path)) break;
    t->file_.close();
  }
  if (mode == OpenMode::Exclusive && !hold_convention_locks(t->file_)) return nullptr;
  remove_rewrite_temporaries(path);
  t->header_ = read_dbf_header(t->file_, t->file_.size());
  t->count_ = t->header_.count;
  t->count_ = t->count_from_file();
  t->memo_ = new_memo_file(t->header_.memo_format());
  if (t->header_.has_memo_fields()) {
    const std::string memo = memo_path_for(path, t->header_.memo_format());
    if (file_exists(memo)) {
      t->memo_path_ = memo;
      t->memo_->open(memo, false);
      if (mode == OpenMode::Exclusive && t->memo_->allocation_locked_elsewhere()) return nullptr;
    }
  }
  t->record_ = t->header_.blank_record();
  t->drop_window();
  t->load(t->record_count() + 1);
  return t;
}

std::string DbfTable::create(const std::string& path, const std::vector<FieldInfo>& fields,
                             std::uint8_t language, FieldRules rules, const std::string& mode_like,
                             Dialect dialect) {
  DbfHeader h = make_dbf_header(fields, path, rules, dialect);
  h.language = language;
  const Ymd today = Date::today().ymd();
  h.year = today.year;
  h.month = today.month;
  h.day = today.day;
  // Not under another program's open, nor under its record locks: the old file's locks
  // are held until the new one has its name.
  TableFile old = TableFile::open_own(path, true);
  if (old.is_open() &&
      (!try_lock(old.fd(), kOpenMark, 1, LockKind::Exclusive, path) || !hold_convention_locks(old)))
    throw Fault(FaultKind::InUse, path + ": in use by another program; cannot replace it");
  // Leftovers of an interrupted rewrite of a former table of this name must not be put in
  // place of the new one by the next open.
  remove_file(rewrite_commit_name(path));
  remove_rewrite_temporaries(path);
  NewFile table(path, {path, mode_like});
  // Held like the old one, so that no open reads the new table before its memo file is in
  // place.
  if (!try_lock(table.file().fd(), kOpenMark, 1, LockKind::Exclusive, path) ||
      !hold_convention_locks(table.file()))
    throw Fault(FaultKind::InUse, path + ": cannot lock the new table");
  table.file().write_at(0, encode_dbf_header(h) + kEndOfFile);
  std::string memo;
  NewFile memo_file;
  if (h.has_memo_fields()) {
    memo = memo_path_for(path, h.memo_format());
    const std::string like_memo = mode_like.empty() ? "" : memo_path_for(mode_like);
    memo_file = NewFile(memo, {memo, like_memo, table.work_name()});
    new_memo_file(h.memo_format())->write_empty(memo_file.file());
  }
  // The table first: an empty table beside the old memo file, which it never reads, is
  // harmless where the old table beside a new, empty memo file would lose its memos.
  table.put_in_place();
  if (!memo.empty()) memo_file.put_in_place();
  return memo;
}

bool DbfTable::opened_own_files() const {
  const auto own = [](const std::string& name, const TableFile& f) {
    try {
      const TableFile named = TableFile::open_own(name, false);
      return named.is_open() && named.identity() == f.identity();
    } catch (const Fault&) { return false; }
  };
  return own(path_, file_) && (!memo_->is_open() || own(memo_path_, memo_->file()));
}

DbfTable::~DbfTable() {
  try {
    close();
  } catch (...) {}
}

void DbfTable::close() {
  if (!file_.is_open()) return;
  if (changed_ && file_.writable()) flush_header();
  release_locks();
  memo_->close();
  file_.close();
}

// --- records -------------------------------------------------------------------------

std::uint32_t DbfTable::count_from_file() {
  const std::uint64_t size = file_.size();
  const std::uint64_t hl = header_.header_length, rl = header_.record_length;
  const std::uint64_t by_size =
      size > hl ? std::min<std::uint64_t>((size - hl) / rl, 0xFFFFFFFFULL) : 0;
  if (by_size <= count_) return static_cast<std::uint32_t>(by_size);
  // The file holds more than the count last seen: either another station appended, or a
  // writer left stale bytes after the end-of-file mark. Read the header count again; an
  // end-of-file mark where the header says the records end means the rest is stale (an
  // appending station overwrites that byte with the new record's deletion flag).
  unsigned char c[4];
  if (file_.read_at(4, c, 4) == 4)
    count_ = c[0] | (c[1] << 8) | (c[2] << 16) | (static_cast<std::uint32_t>(c[3]) << 24);
  if (by_size <= count_) return static_cast<std::uint32_t>(by_size);
  char mark = 0;
  if (file_.read_at(record_offset(count_ + 1), &mark, 1) == 1 && mark == kEndOfFile) return count_;
  return static_cast<std::uint32_t>(by_size);
}

std::uint32_t DbfTable::record_count() {
  if (mode_ == OpenMode::Exclusive) return count_;
  if (!scanning_) return count_from_file();
  if (!scan_count_known_) {
    scan_count_ = count_from_file();
    scan_count_known_ = true;
  }
  return scan_count_;
}

bool DbfTable::has_record(std::uint32_t n) {
  if (n == 0) return false;
  if (mode_ == OpenMode::Exclusive) return n <= count_;
  if (scanning_ && scan_count_known_ && n <= scan_count_) return true;
  scan_count_known_ = false;  // asked of the file again
  return n <= record_count();
}

bool DbfTable::load(std::uint32_t n) {
  if (mode_ == OpenMode::Shared && !scanning_ && n != 0 && n <= count_ && read_listed_record(n))
    return true;
  if (!has_record(n)) {
    recno_ = record_count() + 1;
    at_record_ = false;
    record_ = header_.blank_record();
    return false;
  }
  recno_ = n;
  at_record_ = true;
  // Read ahead only for a step next to the record before: a jump (an index order, go to)
  // reads its one record instead of a whole window.
  const bool forward = n == last_loaded_ + 1, backward = n + 1 == last_loaded_;
  last_loaded_ = n;
  const bool may_read_ahead = mode_ == OpenMode::Exclusive || scanning_;
  if (may_read_ahead && read_from_window(n)) return true;
  if (scanning_ && walk_->serve(n, record_.data())) return true;
  if (may_read_ahead && (forward || backward)) {
    fill_window(n, backward);
    if (read_from_window(n)) return true;
  }
  // A walk with a window of its own reads what it does not hold alone, past the blocks.
  if (scanning_ && walk_->empty() && blocks_->read(file_, record_count(), n, record_.data()))
    return true;
  read_record_from_file(n);
  return true;
}

void DbfTable::prefetch(std::uint32_t n) const {
  if (scanning_) blocks_->prefetch(n);
}

bool DbfTable::load_fresh(std::uint32_t n) {
  if (!load(n)) return false;
  if (mode_ == OpenMode::Shared && scanning_) {
    read_record_from_file(n);
    patch_window(n, 0, record_);
  }
  return true;
}

// Shared use, a record within the header's count last seen: read whole, the file holds it,
// so it is in the table just as the file's size would say (count_from_file counts every
// whole record up to that count), and the size is not asked. A read that comes short (the
// file was cut back since: an append taken back) returns false with only the buffer's bytes
// changed, and load asks the size as for any other record.
bool DbfTable::read_listed_record(std::uint32_t n) {
  if (file_.read_at(record_offset(n), record_.data(), record_.size()) < record_.size())
    return false;
  recno_ = n;
  at_record_ = true;
  last_loaded_ = n;
  return true;
}

void DbfTable::read_record_from_file(std::uint32_t n) {
  const std::size_t got = file_.read_at(record_offset(n), record_.data(), record_.size());
  if (got < record_.size())
    std::fill(record_.begin() + static_cast<std::ptrdiff_t>(got), record_.end(), ' ');
}

bool DbfTable::read_from_window(std::uint32_t n) {
  if (window_records_ == 0 || n < window_first_ || n >= window_first_ + window_records_)
    return false;
  const std::size_t rl = header_.record_length;
  std::memcpy(record_.data(), window_.data() + (n - window_first_) * rl, rl);
  return true;
}

void DbfTable::fill_window(std::uint32_t n, bool backward) {
  const std::uint32_t count = mode_ == OpenMode::Exclusive ? count_ : count_from_file();
  scan_count_ = count;
  scan_count_known_ = true;
  const std::size_t rl = header_.record_length;
  const std::size_t bytes = scanning_ && mode_ == OpenMode::Shared ? window_bytes_ : kReadAhead;
  const std::uint32_t cap = static_cast<std::uint32_t>(std::max<std::size_t>(1, bytes / rl));
  std::uint32_t first = n;
  if (backward) first = n >= cap ? n - cap + 1 : 1;  // the window ends at n
  if (first > count) {
    drop_window();
    return;
  }
  const std::uint32_t records = std::min(cap, count - first + 1);
  window_.resize(static_cast<std::size_t>(records) * rl);
  const std::size_t got = file_.read_at(record_offset(first), window_.data(), window_.size());
  window_first_ = first;
  window_records_ = static_cast<std::uint32_t>(got / rl);
}

void DbfTable::drop_window() {
  window_records_ = 0;
  blocks_->configure(header_.header_length, header_.record_length);
  walk_->configure(header_.header_length, header_.record_length);
}

void DbfTable::patch_window(std::uint32_t n, std::size_t offset, std::string_view bytes) {
  blocks_->patch(n, offset, bytes);
  walk_->patch(n, offset, bytes);
  if (window_records_ == 0 || n < window_first_ || n >= window_first_ + window_records_) return;
  std::memcpy(window_.data() + (n - window_first_) * header_.record_length + offset, bytes.data(),
              bytes.size());
}

std::uint32_t DbfTable::read_records(std::uint32_t first, std::uint32_t count, std::string& into) {
  const std::uint32_t total = record_count();
  if (first < 1 || first > total) return 0;
  return read_held_records(first, std::min(count, total - first + 1), into);
}

std::uint32_t DbfTable::read_held_records(std::uint32_t first, std::uint32_t n,
                                          std::string& into) const {
  const std::size_t rl = header_.record_length;
  into.resize(static_cast<std::size_t>(n) * rl);
  const std::size_t got = file_.read_at(record_offset(first), into.data(), into.size());
  into.resize(got - got % rl);
  return static_cast<std::uint32_t>(got / rl);
}

std::size_t DbfTable::walk_window_room() {
  if (!long_scan()) return 0;
  const std::uint64_t bytes = static_cast<std::uint64_t>(record_count()) * header_.record_length;
  if (bytes <= blocks_->budget()) return 0;
  return WalkWindow::room(blocks_->budget(), header_.record_length);
}

void DbfTable::read_walk_window(std::vector<std::uint32_t>& recnos) {
  if (!scanning_) return;
  walk_->read(file_, record_count(), recnos);
}

void DbfTable::set_scan_budget(std::size_t bytes) { blocks_->set_budget(bytes); }

void DbfTable::begin_scan(std::size_t read_ahead) {
  scanning_ = true;
  scan_count_known_ = false;
  window_bytes_ = read_ahead;
  if (mode_ == OpenMode::Shared) drop_window();
  blocks_->clear();
  walk_->clear();
}

void DbfTable::end_scan() {
  scanning_ = false;
  window_bytes_ = kReadAhead;
  if (mode_ == OpenMode::Shared) drop_window();
  blocks_->clear();
  walk_->clear();
}

std::string_view DbfTable::field_bytes(int index) const {
  const FieldInfo& f = header_.fields.at(static_cast<std::size_t>(index));
  return std::string_view(record_).substr(static_cast<std::size_t>(f.offset),
                                          static_cast<std::size_t>(f.width));
}

Value DbfTable::field_value(int index) {
  const FieldInfo& f = header_.fields.at(static_cast<std::size_t>(index));
  if (f.type == 'M') return Value::memo(memo_text(index));
  return decode_field(f, field_bytes(index));
}

std::string DbfTable::stored_text(int index) const {
  const FieldInfo& f = header_.fields.at(static_cast<std::size_t>(index));
  return binary_field(f) ? binary_field_text(f, field_bytes(index))
                         : std::string(field_bytes(index));
}

std::uint32_t DbfTable::memo_block(int index) {
  const std::uint32_t block = memo_block_of(field_bytes(index), path_);
  if (block != 0 && !memo_->is_open())
    throw Fault(
        FaultKind::NotFound,
        path_ + ": the memo file " + memo_path_for(path_, header_.memo_format()) + " is missing");
  return block;
}

std::string DbfTable::memo_text(int index) {
  const std::uint32_t block = memo_block(index);
  return block == 0 ? std::string() : memo_->read(block);
}

bool DbfTable::memo_has_text(int index) {
  const std::uint32_t block = memo_block(index);
  return block != 0 && memo_->has_text(block);
}

std::uint64_t DbfTable::memo_length(int index) {
  const std::uint32_t block = memo_block(index);
  return block == 0 ? 0 : memo_->text_length(block);
}

// --- changes -------------------------------------------------------------------------

void DbfTable::notify(TableEvent event) {
  if (observer_) observer_->on_table_event(*this, event);
}

void DbfTable::notify_before_write(TableEvent coming) {
  if (observer_) observer_->before_write(*this, coming);
}

void DbfTable::notify_abandoned() noexcept {
  if (observer_) observer_->write_abandoned(*this);
}

void DbfTable::require_write_lock() const {
  if (mode_ == OpenMode::Exclusive || file_locked_) return;
  if (locked_record_ != 0 && locked_record_ == recno_) return;
  throw Fault(FaultKind::Lock, "lock required");
}

void DbfTable::mark_changed() { changed_ = true; }

MemoFile& DbfTable::writable_memo() {
  if (!memo_->is_open()) {
    const std::string memo = memo_path_for(path_, header_.memo_format());
    if (file_exists(memo)) throw Fault(memo + ": cannot open the memo file");
    memo_path_ = memo;
    memo_->create(memo, path_);  // a table with memo fields but no memo file yet
  } else if (!memo_->file().writable()) {
    throw Fault(FaultKind::ReadOnly, memo_path_ + ": the memo file is read-only");
  }
  return *memo_;
}

void DbfTable::replace(int index, const Value& value) {
  if (!at_record_) return;
  require_writable();
  require_write_lock();
  const FieldInfo& f = header_.fields.at(static_cast<std::size_t>(index));
  std::string bytes;
  if (f.type == 'M') {
    if (!value.is_text())
      throw Fault(FaultKind::Type, path_ + ": type mismatch: field " + f.name +
                                       " is M, the value is " +
                                       std::string(1, value.type_letter()));
    const std::uint32_t block =
        value.text().empty()
            ? 0
            : writable_memo().append(value.text(), mode_ == OpenMode::Shared, *clock_);
    bytes = memo_field_bytes(block, f.width);
  } else {
    bytes = encode_field(f, value, path_);
  }
  write_change(static_cast<std::size_t>(f.offset), bytes);
}

void DbfTable::set_deleted(bool deleted) {
  if (!at_record_) return;
  require_writable();
  require_write_lock();
  write_change(0, deleted ? "*" : " ");
}

// `bytes` written at `at` of the current record, the observer told before and after
// (invariant 3); a write that fails leaves the buffer as it was and ends in write_abandoned.
void DbfTable::write_change(std::size_t at, std::string_view bytes) {
  notify(TableEvent::Changing);
  const std::string was = record_.substr(at, bytes.size());
  std::memcpy(record_.data() + at, bytes.data(), bytes.size());
  try {
    notify_before_write(TableEvent::Changed);
    file_.write_at(record_offset(recno_) + at, bytes);
  } catch (...) {
    std::memcpy(record_.data() + at, was.data(), was.size());
    notify_abandoned();
    throw;
  }
  patch_window(recno_, at, bytes);
  mark_changed();
  notify(TableEvent::Changed);
}

// The observer sees the new record (number and blank bytes) before it is written; a Fault
// that leaves the record out of the file (write_appended took it back) leaves the table and
// the buffer as they were and ends with write_abandoned; one that could not take it back
// still ends with Appended, as the record is there.
bool DbfTable::append_blank() {
  require_writable();
  const bool shared = mode_ == OpenMode::Shared;
  if (shared && !try_lock(file_.fd(), kLockBase, 1, LockKind::Exclusive, path_)) return false;
  const std::string was_record = record_;
  const std::uint32_t was_recno = recno_;
  const bool was_at_record = at_record_;
  bool shown = false, in_file = false;
  try {
    const std::uint32_t n = (shared ? count_from_file() : count_) + 1;
    if (shared) {
      release_locks();
      if (!try_lock(file_.fd(), kLockBase + n, 1, LockKind::Exclusive, path_)) {
        qv::unlock(file_.fd(), kLockBase, 1);
        return false;
      }
      locked_record_ = n;
    }
    recno_ = n;
    at_record_ = true;
    record_ = header_.blank_record();
    shown = true;
    notify_before_write(TableEvent::Appended);
    write_appended(n, record_, in_file);
    if (window_records_ > 0 && window_first_ + window_records_ == n) drop_window();
  } catch (...) {
    if (shared) qv::unlock(file_.fd(), kLockBase, 1);
    if (in_file) {
      drop_window();
      notify(TableEvent::Appended);
    } else if (shown) {
      release_locks();  // the lock of a record that was not added
      record_ = was_record;
      recno_ = was_recno;
      at_record_ = was_at_record;
      notify_abandoned();
    }
    throw;
  }
  if (shared) qv::unlock(file_.fd(), kLockBase, 1);
  notify(TableEvent::Appended);
  return true;
}

// The records and the end mark in one write, then the header's date and count. A Fault from
// either write is undone (the file byte for byte as it was, the count as it was) before it
// goes on; only when even the undo fails may the records be in the file, and then they count.
void DbfTable::write_appended(std::uint32_t first, std::string_view records, bool& in_file) {
  const std::uint32_t last =
      first - 1 + static_cast<std::uint32_t>(records.size() / header_.record_length);
  std::string bytes;
  bytes.reserve(records.size() + 1);
  bytes.append(records).push_back(kEndOfFile);
  const DbfHeader was = header_;
  const std::uint32_t was_count = count_;
  WriteUndo undo(file_);
  in_file = false;
  bool written = false;
  try {
    undo.write_at(record_offset(first), bytes);
    if (append_syncs_) file_.sync();  // the records on the disk before the count that takes them in
    written = true;
    count_ = last;
    scan_count_known_ = false;
    write_header_update(true, &undo);
    if (append_syncs_) file_.sync();
  } catch (...) {
    if (undo.undo()) {
      header_ = was;
      count_ = was_count;
    } else if (written) {
      in_file = true;
      mark_changed();
    }
    throw;
  }
  in_file = true;
  mark_changed();
}

std::uint32_t DbfTable::settle_count() {
  if (!writable()) return 0;
  const bool shared = mode_ == OpenMode::Shared;
  if (shared && !try_lock(file_.fd(), kLockBase, 1, LockKind::Exclusive, path_)) return 0;
  std::uint32_t added = 0;
  try {
    const std::uint32_t was = read_dbf_header(file_, file_.size()).count;
    count_ = was;
    const std::uint32_t now = count_from_file();
    if (now > was) {
      count_ = now;
      write_header_update(true);
      added = now - was;
    }
  } catch (...) {
    if (shared) qv::unlock(file_.fd(), kLockBase, 1);
    throw;
  }
  if (shared) qv::unlock(file_.fd(), kLockBase, 1);
  return added;
}

// The count is written only by its owner: the exclusive user, or an appending station under
// the append lock; a shared station closing writes the date alone.
void DbfTable::write_header_update(bool with_count, WriteUndo* undo) {
  const Ymd today = Date::today().ymd();
  header_.year = today.year;
  header_.month = today.month;
  header_.day = today.day;
  if (with_count) header_.count = count_;
  const std::string bytes =
      encode_date_and_count(today.year, today.month, today.day, header_.count, header_.dialect);
  const std::string_view written =
      with_count ? std::string_view(bytes) : std::string_view(bytes).substr(0, 3);
  if (undo)
    undo->write_at(1, written);
  else
    file_.write_at(1, written);
}

// --- locks ---------------------------------------------------------------------------

void DbfTable::release_locks() {
  if (locked_record_ != 0) qv::unlock(file_.fd(), kLockBase + locked_record_, 1);
  if (file_locked_) qv::unlock(file_.fd(), kLockBase + 1, kFileLockLength);
  locked_record_ = 0;
  file_locked_ = false;
}

void DbfTable::require_writable() const {
  if (!header_.read_only_reason.empty())
    throw Fault(FaultKind::ReadOnly, path_ + ": opened read-only: " + header_.read_only_reason);
  if (!file_.writable()) throw Fault(FaultKind::ReadOnly, path_ + ": the file is read-only");
}

bool DbfTable::lock_record() {
  if (mode_ == OpenMode::Exclusive) return true;
  require_writable();  // a write lock needs a file open for writing
  release_locks();
  if (!at_record_) return false;
  if (!try_lock(file_.fd(), kLockBase + recno_, 1, LockKind::Exclusive, path_)) return false;
  locked_record_ = recno_;
  // The record is read again and put into a scan's read-ahead too, which keeps the records
  // after it: a scan that locks every tenth record does not read its window again each time.
  read_record_from_file(recno_);
  patch_window(recno_, 0, record_);
  return true;
}

bool DbfTable::lock_file() {
  if (mode_ == OpenMode::Exclusive) return true;
  require_writable();
  release_locks();
  if (!try_lock(file_.fd(), kLockBase + 1, kFileLockLength, LockKind::Exclusive, path_))
    return false;
  file_locked_ = true;
  drop_window();
  scan_count_known_ = false;
  if (at_record_) read_record_from_file(recno_);
  return true;
}

void DbfTable::unlock() { release_locks(); }

}  // namespace qv
