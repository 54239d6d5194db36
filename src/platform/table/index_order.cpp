// index_order.cpp: the index of a work area: navigation, the change hook, build and seek.
#include "index_order.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "fault.h"
#include "index_key_form.h"
#include "ntx_build.h"
#include "ntx_index.h"
#include "ntx_key_list.h"
#include "ntx_layout.h"
#include "ntx_numeric_key.h"
#include "ofd_lock.h"
#include "os_clock.h"
#include "table_files.h"
#include "table_pack.h"

namespace qv {

namespace {

// How far ahead of a walk its records are asked into the processor's cache.
constexpr std::size_t kPrefetchSteps = 6;

struct KeyShape {
  char type = 'C';
  std::uint16_t size = 0;
  std::uint16_t decimals = 0;
};

// The key type and size of a new index: the key's value on the first record (the blank
// record of an empty table).
KeyShape shape_of_key(DbfTable& table, const Expression& key) {
  table.load(1);
  const Value v = key.evaluate();
  KeyShape s;
  if (v.is_number()) {
    s.type = 'N';
    s.size = static_cast<std::uint16_t>(v.width() > 0 ? v.width() : 10);
    s.decimals = static_cast<std::uint16_t>(v.decimals() > 0 ? v.decimals() : 0);
  } else {
    std::string text;
    append_key_text(v, text);
    s.type = v.is_date() ? 'D' : 'C';
    s.size = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF));
  }
  return s;
}

// Every record's key (deleted records included) into `pairs`; the buffer ends at end of file.
void collect_keys(DbfTable& table, const Expression& key, const KeyShape& shape, NtxKeyList& pairs,
                  const Progress& progress) {
  const std::uint32_t count = table.record_count();
  pairs.reserve(count);
  std::string k;
  table.begin_scan();
  try {
    for (std::uint32_t n = 1; n <= count; ++n) {
      table.load(n);
      record_key_text(key, shape.type, shape.size, shape.decimals, k);
      pairs.add(k, n);
      if (progress && (n % kProgressEvery == 0 || n == count)) progress(n, count);
    }
  } catch (...) {
    table.end_scan();
    table.load(0);
    throw;
  }
  table.end_scan();
  table.load(0);
}

std::string trimmed_right(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

char key_type_of(const Expression& key) {
  const char t = key.result_type();
  return t == 'N' || t == 'D' ? t : 'C';
}

void record_key_text(const Expression& key, char type, std::uint16_t size, std::uint16_t decimals,
                     std::string& out) {
  out.clear();
  if (type == 'N') {
    const Value v = key.evaluate();
    if (v.is_number()) {
      out = numeric_key(v.number(), size, decimals);
      return;
    }
    append_key_text(v, out);
  } else {
    key.evaluate_key(out);
  }
  out.resize(size, ' ');
}

// --- the open mark ---------------------------------------------------------------------

OpenMark::OpenMark(const std::string& path, bool exclusive)
    : file_(exclusive ? TableFile::open_existing(path, false) : TableFile::open_read_only(path)) {
  if (exclusive && !file_.writable()) {
    // A file we may not write is still replaced by the rename; ask whether anyone has it.
    held_ = !locked_elsewhere(file_.fd(), kOpenMark, 1, path) && !changing_elsewhere();
    return;
  }
  held_ =
      try_lock(file_.fd(), kOpenMark, 1, exclusive ? LockKind::Exclusive : LockKind::Shared, path);
  // A build replaces the file: not while another program is changing it either.
  if (held_ && exclusive && changing_elsewhere()) release();
}

bool OpenMark::changing_elsewhere() const {
  return locked_elsewhere(file_.fd(), ntx::kIndexLockOffset, 1, file_.name());
}

OpenMark::~OpenMark() { release(); }

void OpenMark::release() {
  file_.close();  // closing the descriptor drops its lock
  held_ = false;
}

// --- IndexOrder ------------------------------------------------------------------------

IndexOrder::IndexOrder(DbfTable& table, const std::string& path, const FunctionRegistry* functions)
    : path_(path),
      use_(table.exclusive() ? NtxUse::Exclusive : NtxUse::Shared),
      writable_(table.writable()),
      mark_(open_mark(path, table.exclusive())),
      index_(std::make_unique<NtxIndex>(path, use_, writable_, table.clock())),
      context_(table),
      key_(Expression::compile(index_->key_expression(), context_, nullptr, functions)),
      key_type_(key_type_of(key_)),
      functions_(functions) {
  // A writer that died between its index change and its table write left the index one
  // change ahead of the table: the first open that can take the lock puts it back.
  if (writable_ && index_->has_unfinished() && index_->reserve() == ChangeResult::Done) {
    try {
      put_back_at_open_ = settle_unfinished(table, true);
    } catch (...) {
      index_->cancel_reservation();
      throw;
    }
    index_->cancel_reservation();
  }
}

IndexOrder::~IndexOrder() = default;

// The index's last change, made by another open for the table writes that follow it: the
// table is synced first (that open may have died before its own sync), then each record the
// change names is compared with the key the change gave it. A single record (intent: record
// n, key hash) that does not have it means its writer died before the write, and the index
// is put back as it was before that change. A list (a change batch) is brought to what the
// table holds: each listed record whose key is not the one the change gave it has its entry
// moved to the key it holds now (a write never made, or torn), in one commit. Under the
// index lock. `buffer_free`: the table's buffer may be loaded (at open); else a second open
// of the table reads the records, so the record about to be written stays in the buffer.
// Returns the record n of the change put back (of a list, the first record moved), 0 when
// none was.
std::uint32_t IndexOrder::settle_unfinished(DbfTable& table, bool buffer_free) {
  if (!index_->has_unfinished()) return 0;
  table.sync_all();
  if (auto list = index_->unfinished_list()) return bring_to_table(table, *list, buffer_free);
  const auto intent = index_->unfinished_change();
  if (!intent) return 0;
  bool written = false;
  if (table.has_record(intent->recno))
    written =
        NtxIndex::key_hash(current_key(table, intent->recno, buffer_free)) == intent->key_hash;
  if (written) return 0;
  index_->undo_unfinished_change();
  return intent->recno;
}

// The key record `recno` gives as the table file holds it now.
std::string IndexOrder::current_key(DbfTable& table, std::uint32_t recno, bool buffer_free) {
  if (!buffer_free && !table.exclusive()) return checker_key(table, recno);
  table.load(recno);
  return key_of_buffer();
}

// Moves the entry of each listed record whose key in the table is not the one listed (the
// entry the index holds for it) to the key it has; one commit, under the lock held. Returns
// the first record moved, 0 when every one has its listed key.
std::uint32_t IndexOrder::bring_to_table(DbfTable& table,
                                         const std::vector<ntx::ListedRecord>& listed,
                                         bool buffer_free) {
  struct Move {
    std::uint32_t recno;
    const std::string* entry;
    std::optional<std::string> key;  // none: the table no longer has the record
  };
  std::vector<Move> moves;
  for (const ntx::ListedRecord& r : listed) {
    std::optional<std::string> key;
    if (table.has_record(r.recno)) key = current_key(table, r.recno, buffer_free);
    if (key != r.key) moves.push_back({r.recno, &r.key, std::move(key)});
  }
  if (moves.empty()) return 0;
  index_->change([&](NtxEditor& editor) {
    for (const Move& m : moves) editor.erase(*m.entry, m.recno);
    for (const Move& m : moves)
      if (m.key) editor.insert(*m.key, m.recno);
  });
  return moves.front().recno;
}

std::string IndexOrder::checker_key(DbfTable& table, std::uint32_t recno) {
  if (!checker_) {
    auto checker = std::make_unique<Checker>();
    checker->table = DbfTable::open(table.path(), OpenMode::Shared);
    if (!checker->table) throw Fault(FaultKind::Busy, "index busy: " + path_);
    checker->context = std::make_unique<RecordContext>(*checker->table);
    checker->key.emplace(
        Expression::compile(index_->key_expression(), *checker->context, nullptr, functions_));
    checker_ = std::move(checker);
  }
  checker_->table->load(recno);
  std::string key;
  record_key_text(*checker_->key, key_type_, index_->key_size(), index_->key_decimals(), key);
  return key;
}

// A reader that meets an entry the table does not match: when the index's last change is
// one whose writer died before its table write, it is put back. True when it was.
bool IndexOrder::repair_unfinished(DbfTable& table) {
  if (!writable_ || table.exclusive() || !index_->has_unfinished()) return false;
  if (index_->reserve() != ChangeResult::Done) return false;
  bool undone = false;
  try {
    undone = settle_unfinished(table, false) != 0;
  } catch (...) {
    index_->cancel_reservation();
    throw;
  }
  index_->cancel_reservation();
  return undone;
}

const std::string& IndexOrder::expression() const { return index_->key_expression(); }

void IndexOrder::refuse_foreign_keys() { qv::refuse_foreign_keys(*index_, key_type_); }

std::unique_ptr<OpenMark> IndexOrder::open_mark(const std::string& path, bool exclusive_table) {
  auto mark = std::make_unique<OpenMark>(path, false);
  if (!mark->held())
    throw Fault(FaultKind::InUse, "index in use: " + path + " is being built elsewhere");
  // A table held exclusively changes its index without the index lock: not beside another
  // program that keeps to that lock but not to the open mark.
  if (exclusive_table && mark->changing_elsewhere())
    throw Fault(FaultKind::InUse, "index in use: " + path + " is being changed by another program");
  return mark;
}

std::string IndexOrder::key_of_buffer() {
  std::string out;
  record_key_text(key_, key_type_, index_->key_size(), index_->key_decimals(), out);
  return out;
}

std::uint32_t IndexOrder::entry_record(DbfTable& table) {
  return named_record(table, index_->recno());
}

std::uint32_t IndexOrder::named_record(DbfTable& table, std::uint32_t recno) {
  // Another station's append puts its key in the index before its record in the table.
  bool there = table.has_record(recno);
  if (!there && recno != 0 && index_->writer_active())
    retry_until(table.clock(), busy_timeout_ms_,
                [&] { return (there = table.has_record(recno)) || !index_->writer_active(); });
  if (!there)
    throw Fault(FaultKind::OutOfDate,
                path_ + ": the index names record " + std::to_string(recno) +
                    ", which the table does not have; the index belongs to another table or is " +
                    "damaged: build it again");
  return recno;
}

// The record the cursor landed on. An entry past the table's end that a dead writer's change
// left is taken out, and `move` made again. With `check`, the record's key is compared with
// the entry's: not the same is another station's change in flight (its index change comes
// first, its record after) or an index that missed a change of its table, which is the
// Fault. (A step checks the record it leaves the same way, in stand_on, so every record of
// a walk is checked once.)
std::uint32_t IndexOrder::landed(DbfTable& table, const std::function<bool()>& move, bool check) {
  const std::uint32_t recno = index_->recno();
  if (recno != 0 && !table.has_record(recno) && !index_->writer_active() &&
      repair_unfinished(table))
    return move() ? landed(table, move, check) : 0;
  entry_record(table);
  if (!check) return recno;
  table.load(recno);
  record_key_text(key_, key_type_, index_->key_size(), index_->key_decimals(), scratch_);
  if (index_->key() != scratch_) find_entry(table, recno, true);
  return recno;
}

// Puts the cursor on the entry of record `recno` as the record is now; `same_walk` when
// this continues a walk (a step that found its record's key moved). The Fault names the
// index and the record when the index has no such entry once no other station is changing
// it.
void IndexOrder::find_entry(DbfTable& table, std::uint32_t recno, bool same_walk) {
  bool found = index_->go_to(scratch_, recno, same_walk);
  if (!found) {
    // The record may have been read between another station's index change and its record
    // write, and that station may be done by now: look again with the record read afresh once
    // no writer holds the index. The look counts only when no change was committed from
    // before that question to its end: a whole change of the record by another station
    // between the fresh read and the index read shows the old key against the new entry, the
    // writer gone by the end. Else it is made again once no writer holds the index.
    retry_until(table.clock(), busy_timeout_ms_, [&] {
      const std::uint64_t mark = index_->change_mark();
      if (index_->writer_active()) return false;
      table.load_fresh(recno);
      record_key_text(key_, key_type_, index_->key_size(), index_->key_decimals(), scratch_);
      found = index_->go_to(scratch_, recno, same_walk);
      return found || (!index_->writer_active() && index_->change_mark() == mark);
    });
  }
  if (!found && repair_unfinished(table)) {
    table.load_fresh(recno);
    record_key_text(key_, key_type_, index_->key_size(), index_->key_decimals(), scratch_);
    found = index_->go_to(scratch_, recno, same_walk);
  }
  if (!found) throw out_of_date(recno);
}

Fault IndexOrder::out_of_date(std::uint32_t recno) const {
  return Fault(FaultKind::OutOfDate,
               path_ + ": the index is out of date: record " + std::to_string(recno) +
                   " is not in it under the key it has now; build the index again");
}

std::uint32_t IndexOrder::first(DbfTable& table) {
  window_steps_ = 0;
  const auto move = [&] { return index_->first(); };
  return move() ? landed(table, move, true) : 0;
}

std::uint32_t IndexOrder::last(DbfTable& table) {
  window_steps_ = 0;
  const auto move = [&] { return index_->last(); };
  return move() ? landed(table, move, true) : 0;
}

std::uint32_t IndexOrder::next(DbfTable& table, std::uint32_t recno) {
  index_->set_read_ahead(table.scanning(), table.long_scan());  // the header once a batch
  stand_on(table, recno);
  const auto move = [&] { return index_->next(); };
  if (!move()) return 0;
  name_walk_window(table);
  table.prefetch(index_->recno_ahead(kPrefetchSteps));
  return landed(table, move, false);
}

// Invariant 8: the entries from the one just stepped onto, named once for every window.
void IndexOrder::name_walk_window(DbfTable& table) {
  if (window_steps_ > 0) {
    --window_steps_;
    return;
  }
  const std::size_t room = table.walk_window_room();
  if (room == 0) return;
  index_->records_from_here(room, coming_);
  window_steps_ = coming_.empty() ? 0 : coming_.size() - 1;
  table.read_walk_window(coming_);
}

std::uint32_t IndexOrder::previous(DbfTable& table, std::uint32_t recno) {
  window_steps_ = 0;
  index_->set_read_ahead(table.scanning(), table.long_scan());  // the header once a batch
  stand_on(table, recno);
  const auto move = [&] { return index_->prev(); };
  return move() ? landed(table, move, false) : 0;
}

// Puts the cursor on record `recno`'s entry, unless it stands there already. A step follows
// the index's own entries, so a walk always ends.
void IndexOrder::stand_on(DbfTable& table, std::uint32_t recno) {
  if (table.recno() != recno || !table.at_record()) table.load(recno);
  record_key_text(key_, key_type_, index_->key_size(), index_->key_decimals(), scratch_);
  const bool on_record = index_->on_entry() && index_->recno() == recno;
  if (on_record && index_->key() == scratch_) return;
  find_entry(table, recno, on_record);
}

void IndexOrder::on_table_event(DbfTable& table, TableEvent event) {
  if (event == TableEvent::Changing) {
    before_ = table.at_record() ? key_of_buffer() : std::string();
    after_known_ = false;
    return;
  }
  if (event == TableEvent::Rewritten) {
    reopen(table);
    return;
  }
  // Changed or Appended: the record is written. The index change was made before the write
  // (before_write); only a change no before_write announced is made now.
  struct Done {
    IndexOrder& order;
    ~Done() {
      order.after_known_ = false;
      order.drop_reservation();
    }
  } done{*this};
  if (after_known_) return;
  if (event == TableEvent::Changed && !table.at_record()) return;
  after_ = key_of_buffer();
  const std::uint32_t recno = table.recno();
  if (event == TableEvent::Appended)
    change_index(table, [&] { return index_->insert(after_, recno); });
  else if (after_ != before_)
    change_index(table, [&] { return index_->replace(before_, after_, recno); });
}

// The index change is made here, before the table is written, and kept under the index
// lock until the write is done: when the write fails, write_abandoned puts the index back.
// So no index change can fail after its table change.
void IndexOrder::before_write(DbfTable& table, TableEvent coming) {
  after_ = key_of_buffer();  // a key that cannot be computed stops the write here
  after_known_ = true;
  const std::uint32_t recno = table.recno();
  if (coming != TableEvent::Appended && after_ == before_) return;
  change_index(table, [&] {
    if (index_->reserve() == ChangeResult::Busy) return ChangeResult::Busy;
    if (!table.exclusive()) settle_unfinished(table, false);
    // The table write of the change before on the disk before this commit's intent takes the
    // place of that change's: after a power loss only the last commit may be ahead.
    table.sync();
    index_->set_intent(recno, after_);
    if (coming == TableEvent::Appended) return index_->insert(after_, recno);
    return index_->replace(before_, after_, recno);
  });
}

bool IndexOrder::note_appending(DbfTable& table) {
  noted_.emplace_back(key_of_buffer(), table.recno());
  return true;
}

void IndexOrder::forget_appending(std::uint32_t recno) {
  if (!noted_.empty() && noted_.back().second == recno) noted_.pop_back();
}

void IndexOrder::note_change(DbfTable& table, bool written) {
  if (!written)
    moves_.push_back({key_of_buffer(), {}, table.recno()});
  else if (!moves_.empty() && moves_.back().recno == table.recno())
    moves_.back().after = key_of_buffer();
}

// Every entry the batch moves, in one commit under the index lock, which stays held until
// the batch ends: the erases in the order of the old keys, then the inserts in the order of
// the new, so that neighbouring keys land in pages the commit copied already. Its intent
// lists the records and their new keys (one record: the single form).
void IndexOrder::before_changes_write(DbfTable& table) {
  std::erase_if(moves_, [](const BatchMove& m) { return m.before == m.after; });
  if (moves_.empty()) return;
  std::vector<std::pair<std::uint32_t, std::string>> list;
  std::vector<const BatchMove*> by_before, by_after;
  for (const BatchMove& m : moves_) {
    list.emplace_back(m.recno, m.after);
    by_before.push_back(&m);
  }
  by_after = by_before;
  std::sort(by_before.begin(), by_before.end(), [](const BatchMove* a, const BatchMove* b) {
    return std::tie(a->before, a->recno) < std::tie(b->before, b->recno);
  });
  std::sort(by_after.begin(), by_after.end(), [](const BatchMove* a, const BatchMove* b) {
    return std::tie(a->after, a->recno) < std::tie(b->after, b->recno);
  });
  change_index(table, [&] {
    if (index_->reserve() == ChangeResult::Busy) return ChangeResult::Busy;
    if (!table.exclusive()) settle_unfinished(table, false);
    table.sync();  // the writes before on the disk before this intent replaces their own
    index_->set_intent_list(list);
    return index_->change([&](NtxEditor& editor) {
      for (const BatchMove* m : by_before)
        if (!editor.erase(m->before, m->recno)) throw out_of_date(m->recno);
      for (const BatchMove* m : by_after) editor.insert(m->after, m->recno);
    });
  });
  batch_committed_ = true;
}

void IndexOrder::changes_written(DbfTable&) noexcept {
  moves_.clear();
  batch_committed_ = false;
  drop_reservation();
}

// A batch that stopped after this index's commit: with no record written the commit is
// undone (its old tree is whole); else each record's entry goes to the key the table holds,
// as the next open would do. When that fails too, the commit's intent stays for the next
// change of this open or the next open to settle.
void IndexOrder::changes_abandoned(DbfTable& table, bool table_written) noexcept {
  try {
    if (batch_committed_ && index_ && index_->reserved()) {
      if (!table_written && index_->can_undo()) {
        index_->undo_last_change();
      } else {
        std::vector<ntx::ListedRecord> listed;
        for (const BatchMove& m : moves_) listed.push_back({m.recno, index_->fit_key(m.after)});
        bring_to_table(table, listed, false);
      }
    }
  } catch (...) {
    disown();  // the intent stays, for the next change (or open) to settle
  }
  moves_.clear();
  batch_committed_ = false;
  drop_reservation();
}

void IndexOrder::before_block_write(DbfTable& table, std::uint32_t first, std::uint32_t last) {
  std::vector<std::pair<std::string, std::uint32_t>> entries = std::move(noted_);
  noted_.clear();
  after_known_ = true;  // Appended then only ends the change
  if (entries.empty() || entries.front().second != first || entries.back().second != last ||
      entries.size() != last - first + 1u)
    throw Fault(path_ + ": internal: the keys noted are not those of the block written");
  const std::string last_key = entries.back().first;
  std::sort(entries.begin(), entries.end());
  change_index(table, [&] {
    if (index_->reserve() == ChangeResult::Busy) return ChangeResult::Busy;
    if (!table.exclusive()) settle_unfinished(table, false);
    table.sync();  // the write before on the disk before this intent replaces its own
    index_->set_intent(last, last_key);
    return index_->change([&](NtxEditor& editor) { editor.insert_block(entries); });
  });
}

void IndexOrder::appending_ended(DbfTable& table) noexcept {
  try {
    if (writable_ && index_->has_pages_to_give_back() && index_->reserve() == ChangeResult::Done) {
      table.sync();  // the last block on the disk before a commit without intent follows it
      index_->give_back_pages();
    }
  } catch (...) {}  // the pages stay unused: no entry is lost
  drop_reservation();
}

void IndexOrder::write_abandoned(DbfTable&) {
  noted_.clear();
  after_known_ = false;
  try {
    if (index_ && index_->reserved() && index_->can_undo()) index_->undo_last_change();
  } catch (...) {
    disown();  // its intent names the record the table did not get: the next change settles it
  }
  drop_reservation();
}

void IndexOrder::withdraw_appended(DbfTable& table, std::uint32_t first, std::uint32_t last) {
  std::vector<std::pair<std::string, std::uint32_t>> entries;
  for (std::uint32_t n = first; n <= last; ++n) {
    table.load(n);
    entries.emplace_back(key_of_buffer(), n);
  }
  struct Done {
    IndexOrder& order;
    ~Done() { order.drop_reservation(); }
  } done{*this};
  change_index(table, [&] {
    if (index_->reserve() == ChangeResult::Busy) return ChangeResult::Busy;
    if (!table.exclusive()) settle_unfinished(table, false);
    return index_->change([&](NtxEditor& editor) {
      for (const auto& [key, recno] : entries) editor.erase(key, recno);
    });
  });
}

// Runs an index change, trying for the lock until the busy timeout, once: then it is the
// Fault "index busy" and nothing was written.
template <class Change>
void IndexOrder::change_index(DbfTable& table, Change change) {
  if (!retry_until(table.clock(), busy_timeout_ms_, [&] { return change() == ChangeResult::Done; }))
    throw Fault(FaultKind::Busy, "index busy: " + path_);
}

void IndexOrder::disown() noexcept {
  if (index_) index_->disown_last_change();
}

void IndexOrder::drop_reservation() noexcept {
  try {
    if (index_ && index_->reserved()) index_->cancel_reservation();
  } catch (...) {}
}

// The whole file again from the table's records, as the pack's new table holds them, beside
// the index under the pack's name for it; the pack puts it in place with the table.
void IndexOrder::write_rewritten(DbfTable& table) {
  NtxBuildOptions options;
  options.key_expression = index_->key_expression();
  options.key_decimals = index_->key_decimals();
  options.unique = index_->unique();
  const KeyShape shape{key_type_, index_->key_size(), index_->key_decimals()};
  NtxKeyList pairs(shape.size);
  collect_keys(table, key_, shape, pairs, {});
  build_ntx_staged(path_, rewrite_temp_name(path_), options, pairs, table.path());
}

// The file the pack put in place of the one open.
void IndexOrder::reopen(DbfTable& table) {
  index_.reset();
  mark_.reset();
  mark_ = open_mark(path_, table.exclusive());
  index_ = std::make_unique<NtxIndex>(path_, use_, writable_, table.clock());
}

// --- the area's calls --------------------------------------------------------------------

std::string index_file_name(std::string_view name) {
  std::string n = trimmed_right(name);
  while (!n.empty() && n.front() == ' ') n.erase(0, 1);
  const auto slash = n.find_last_of("/:");
  const std::string leaf = slash == std::string::npos ? n : n.substr(slash + 1);
  if (leaf.find('.') == std::string::npos) n += ".NTX";
  return n;
}

std::uint32_t put_back_unfinished_change(DbfTable& table, const std::string& index_path,
                                         const FunctionRegistry* functions) {
  try {
    return IndexOrder(table, index_path, functions).put_back_at_open();
  } catch (const Fault&) { return 0; }
}

IndexOrder* index_order(const WorkArea& area) { return dynamic_cast<IndexOrder*>(area.order()); }

void open_index(WorkArea& area, const std::string& name, const FunctionRegistry* functions) {
  DbfTable& table = area.table();
  area.set_order(nullptr);
  const std::string path = resolve_path(index_file_name(name));
  if (!file_exists(path)) throw Fault(FaultKind::NotFound, "open error " + name);
  auto order = std::make_unique<IndexOrder>(table, path, functions);
  refuse_foreign_keys(order->index(), order->key_type());
  area.set_order(std::move(order));
  area.go_top();
}

void close_indexes(WorkArea& area) {
  if (area.in_use()) area.set_order(nullptr);
}

std::string index_key(const WorkArea& area) {
  const IndexOrder* order = index_order(area);
  return order ? order->expression() : std::string();
}

std::uint64_t build_index(WorkArea& area, std::string_view key_expression, const std::string& name,
                          const FunctionRegistry* functions, const Progress& progress) {
  DbfTable& table = area.table();
  area.set_order(nullptr);
  const std::string path = resolve_path(index_file_name(name));
  NtxBuildOptions options;
  options.key_expression = trimmed_right(key_expression);
  RecordContext context(table);
  const Expression key = Expression::compile(options.key_expression, context, nullptr, functions);

  // The old file stays marked as ours until the new one has replaced it.
  std::unique_ptr<OpenMark> old_mark;
  if (file_exists(path)) {
    old_mark = std::make_unique<OpenMark>(path, true);
    if (!old_mark->held())
      throw Fault(FaultKind::InUse, "index in use: " + path + " is open elsewhere");
  }

  // A shared table is read under the file lock, so no record changes while its key is read.
  // A read-only file takes no locks (and this station cannot change it).
  const bool lock_here = !table.exclusive() && !table.file_locked() && table.writable();
  if (lock_here && !table.lock_file())
    throw Fault(FaultKind::InUse,
                "file is in use: " + table.path() + " cannot be locked to build " + path);
  std::uint64_t written = 0;
  try {
    const KeyShape shape = shape_of_key(table, key);
    options.key_decimals = shape.decimals;
    NtxKeyList pairs(shape.size);
    collect_keys(table, key, shape, pairs, progress);
    written = build_ntx(path, options, pairs, table.path());
  } catch (...) {
    if (lock_here) table.unlock();
    throw;
  }
  if (lock_here) table.unlock();
  area.set_order(std::make_unique<IndexOrder>(table, path, functions));
  area.go_top();
  return written;
}

namespace {

// The smallest number the key can hold that is not below `n` (n itself when the key holds it
// exactly), and whether that is n: a number with more decimals than the key equals no key,
// and its rounded key would stand on a record that does not hold it.
std::pair<double, bool> key_number_at_or_above(double n, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double scaled = n * scale;
  const double nearest = std::round(scaled);
  if (std::abs(scaled - nearest) <= 1e-9 * std::max(1.0, std::abs(scaled)))
    return {nearest / scale, true};
  return {std::ceil(scaled) / scale, false};
}

// The text an index is searched with for `value` (see seek), and whether a key equal to it
// is the value's: not for a number with more decimals than the key holds, whose text is then
// the next greater number the key can hold.
struct SeekText {
  std::string text;
  bool exact = true;
};

SeekText seek_text(IndexOrder& order, const Value& value) {
  NtxIndex& index = order.index();
  SeekText s;
  std::string& text = s.text;
  if (value.is_number()) {
    if (order.key_type() != 'N') throw Fault(FaultKind::Type, "Type mismatch");
    const auto [number, exact] = key_number_at_or_above(value.number(), index.key_decimals());
    text = numeric_key(number, index.key_size(), index.key_decimals());
    s.exact = exact;
  } else if (value.is_date()) {
    if (order.key_type() != 'D') throw Fault(FaultKind::Type, "Type mismatch");
    append_key_text(value, text);
  } else if (value.is_text()) {
    text = value.text();
  } else {
    throw Fault(FaultKind::Type, "Type mismatch");
  }
  return s;
}

IndexOrder& order_for_seek(const WorkArea& area) {
  IndexOrder* order = index_order(area);
  if (!order) throw Fault("no index in use: seek needs an index");
  return *order;
}

// The area on the record of the entry a seek stands on (at the end of file for NotFound).
// The record is read at once; one that does not read is asked of the table as entry_record
// asks (another station's append in flight, or the Fault of an index of another table).
void go_to_found(WorkArea& area, IndexOrder& order, SeekResult r) {
  if (r == SeekResult::NotFound) return area.go_to(0);
  const std::uint32_t recno = order.index().recno();
  area.go_to(recno);
  if (area.eof() || area.table().recno() != recno) area.go_to(order.entry_record(area.table()));
}

}  // namespace

bool seek(WorkArea& area, const Value& value, bool soft) {
  IndexOrder* order = &order_for_seek(area);
  NtxIndex& index = order->index();
  const SeekText s = seek_text(*order, value);
  if (!s.exact) {  // no key is equal: a soft seek stands on the next greater one
    go_to_found(area, *order, soft ? index.seek(s.text, true) : SeekResult::NotFound);
    area.set_found(false);
    return false;
  }
  const SeekResult r = index.seek(s.text, soft);
  go_to_found(area, *order, r);
  area.set_found(r == SeekResult::Found);
  return area.found();
}

std::vector<std::uint32_t> seek_records(WorkArea& area, const std::vector<Value>& values) {
  IndexOrder& order = order_for_seek(area);
  std::vector<std::string> texts;
  std::vector<bool> exact;
  texts.reserve(values.size());
  for (const Value& v : values) {
    SeekText s = seek_text(order, v);
    texts.push_back(std::move(s.text));
    exact.push_back(s.exact);
  }
  std::vector<std::uint32_t> found = order.index().seek_records(texts);
  const std::uint32_t count = area.table().record_count();  // records are never taken away
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!exact[i]) found[i] = 0;
    if (found[i] > count) found[i] = order.named_record(area.table(), found[i]);
  }
  return found;
}

}  // namespace qv
