// ntx_index.h: an open .NTX index with one cursor: ordered navigation, seek, changes.
//
// Keys are byte strings of the index's key size (shorter keys are padded with blanks,
// longer ones cut); entries are ordered by key bytes, then record number.
// Invariants:
//  1. Before every operation, shared use compares the header with the one the cached pages
//     belong to and reads the pages again when it moved. A change never writes a page of
//     the tree it replaces (ntx_file.h), so a reading operation whose header stayed the same
//     from start to end read one whole tree and stands, and so does one that took every
//     page from the cache of the header read at its start (no second look then); when the
//     header moved meanwhile the operation is run again at once. Damage seen with the header unchanged and no other
//     station holding the index lock is a Fault at once; while another holds it (a writer
//     that changes pages in place), it is read again for up to about two seconds.
//  2. A change is one commit: all of it or none of it is in the file, whatever fails. A
//     refused lock is the return value, nothing is written then. The lock may be taken
//     ahead (reserve); changes made under it keep it, so the caller can undo the last one
//     (undo_last_change) while it still holds it, and ends it with cancel_reservation.
//  3. The cursor remembers its entry (key, record number), not only its path, so it finds
//     its place again after any change, its own or another station's.
//  4. Every page is checked as it is read; damage is a Fault naming the file.
//  5. With read-ahead on (shared use, during a caller's scan), a step reads the next
//     kReadAhead entries (in a long scan up to kLongReadAhead) of its direction under one header check and serves the steps after
//     it from them without reading the file: each entry served belongs to a whole committed
//     tree, as fresh as the step that read it. Any other call, a step the other way, and
//     turning read-ahead off drop them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ntx_file.h"
#include "ntx_path.h"
#include "os_clock.h"

namespace qv {

using NtxUse = ntx::Use;

enum class SeekResult {
  Found,  // a key begins with the text (or equals it)
  NextGreater,  // soft seek: standing on the next greater key
  NotFound,  // at the end of the index
};

enum class ChangeResult { Done, Busy };

// What a change can do, given to the function passed to NtxIndex::change.
class NtxEditor {
 public:
  virtual ~NtxEditor() = default;
  // false: the entry was there already (or, in a unique index, the key was).
  virtual bool insert(std::string_view key, std::uint32_t recno) = 0;
  // false: no such entry.
  virtual bool erase(std::string_view key, std::uint32_t recno) = 0;
  // Adds every entry (key, record) as insert would, one after another in sorted order;
  // returns how many were added. As the first edit of its change, it is the whole change: the
  // entries merged into the pages' bytes in one pass (ntx_block_insert.h).
  using Entries = std::vector<std::pair<std::string, std::uint32_t>>;
  virtual std::size_t insert_block(const Entries& entries) {
    std::size_t added = 0;
    for (const auto& [key, recno] : entries) added += insert(key, recno) ? 1 : 0;
    return added;
  }
};

struct NtxCheckReport {
  std::uint64_t entries = 0;
  std::uint64_t pages = 0;  // pages of the tree
  std::uint64_t free_pages = 0;  // pages on the free list
  std::size_t depth = 0;  // levels, 1 for a lone root leaf
  std::uint64_t records_out_of_order = 0;  // equal keys not in record-number order
  std::uint64_t spare_pages = 0;  // pages kept for this engine's next changes
  std::uint64_t intent_pages = 0;  // pages of the last commit's list intent
  bool free_list_foreign = false;  // the free list does not read as ours: left alone
};

class NtxIndex {
 public:
  // `clock`: what a shared reader's wait for another station's change runs on.
  NtxIndex(const std::string& path, NtxUse use, bool writable = true,
           OsClock& clock = system_clock());
  ~NtxIndex();
  NtxIndex(const NtxIndex&) = delete;
  NtxIndex& operator=(const NtxIndex&) = delete;

  const std::string& path() const { return file_->path(); }
  const std::string& key_expression() const { return file_->header().expression; }
  std::uint16_t key_size() const { return file_->header().key_size; }
  std::uint16_t key_decimals() const { return file_->header().key_decimals; }
  std::uint16_t max_items() const { return file_->header().max_items; }
  bool unique() const { return file_->header().unique; }
  // Blank-padded or cut to the key size.
  std::string fit_key(std::string_view key) const;

  // Cursor. first/last return false on an empty index. next past the last entry returns
  // false and leaves the cursor at the end (no entry); prev from the end goes to the last
  // entry; prev before the first returns false and stays on the first.
  bool first();
  bool last();
  bool next();
  bool prev();
  // Shared use: steps read ahead (invariant 5) while on; in a long scan (`long_scan`) the
  // entries read ahead grow with the run of steps, from 64 to 1024. Exclusive use reads no
  // entries ahead (no header reads there). Either way the pages are read ahead too (the
  // file's invariant 6).
  void set_read_ahead(bool on, bool long_scan = false);
  // Stands on the entry (key, recno); false when there is none (the cursor then stands
  // before the next greater entry, so next() goes there). A jump, unless `same_walk`: then
  // the steps before it and after it count as one walk (see count_step).
  bool go_to(std::string_view key, std::uint32_t recno, bool same_walk = false);
  // The first key that begins with `text`; an empty or all-blank text is the first key.
  SeekResult seek(std::string_view text, bool soft);
  // For each text, the record of the first key that begins with it (as seek finds it), 0
  // when none. They are looked up in key order, in runs of a few thousand, each run read
  // under one look at the header (invariant 1) as one tree, the pages read ahead when the
  // lookups are many for the file's pages. The cursor stays where it is.
  std::vector<std::uint32_t> seek_records(const std::vector<std::string>& texts);
  bool on_entry() const { return at_ == At::Entry; }
  std::uint32_t recno() const { return recno_; }
  // The record of the entry `steps` steps on in the direction of the read-ahead, 0 when the
  // read-ahead does not hold it.
  std::uint32_t recno_ahead(std::size_t steps) const {
    return ahead_at_ + steps - 1 < ahead_count_ ? ahead_[ahead_at_ + steps - 1].recno : 0;
  }
  const std::string& key() const { return key_; }
  // The record of the entry the cursor stands on and those of up to `count` - 1 entries after
  // it, into `out` in key order, read as one tree (invariant 1); the cursor and its
  // read-ahead stay as they are. Empty when the cursor stands on no entry.
  void records_from_here(std::size_t count, std::vector<std::uint32_t>& out);

  // Runs `edit` under the index lock as one commit (invariant 2). Busy: another station is
  // changing the index; nothing was done, try again. A Fault leaves the index as it was.
  ChangeResult change(const std::function<void(NtxEditor&)>& edit);
  // A change that edits nothing: after a change of many pages (a batch's block), the pages it
  // freed beyond the commit block's room become spare pages or go onto the free list instead
  // of being lost when this open ends. Nothing is written when there are none.
  ChangeResult give_back_pages() {
    return change([](NtxEditor&) {});
  }
  bool has_pages_to_give_back() const { return file_->carrying() || file_->holding_list(); }
  ChangeResult insert(std::string_view key, std::uint32_t recno);
  ChangeResult erase(std::string_view key, std::uint32_t recno);
  // Moves record recno's entry; a Fault naming the index and the record (out of date: build
  // it again) when the index has no entry (old_key, recno).
  ChangeResult replace(std::string_view old_key, std::string_view new_key, std::uint32_t recno);

  // Takes the index lock now (one try, shared use) for changes to come, which keep it.
  // Busy: another station holds it. Exclusive use: Done.
  ChangeResult reserve();
  // Releases the reserved lock; what changes made under it wrote stays.
  void cancel_reservation();
  bool reserved() const { return file_->locked(); }
  // Under the reservation of the last change: puts the index back as it was before it.
  bool can_undo() const { return file_->can_undo(); }
  void undo_last_change();
  // A change that goes with a table write: the next change records record `recno` and the
  // key that write gives it, so that when its writer dies between the two, the next
  // writer can tell (unfinished_change) and put the index back (undo_unfinished_change).
  void set_intent(std::uint32_t recno, std::string_view key);
  // The last change's record and key hash when another open made it and the table may not
  // have its write; compare with key_hash of the record's key as the table has it now.
  // Reads the header again first when it moved.
  std::optional<ntx::File::Intent> unfinished_change() {
    file_->refresh();
    return file_->unfinished();
  }
  void undo_unfinished_change();  // under the reservation
  // A change of many records' entries whose table writes follow (the records of a change
  // batch): the next change records each record and the key it gives it (fit to the key
  // size), so that the next writer can tell which of those writes were made
  // (unfinished_list) and move the entries of the others to the keys their records hold.
  // A single record keeps the form of set_intent.
  void set_intent_list(const std::vector<std::pair<std::uint32_t, std::string>>& list);
  // The last change's list when another open made it, read under the reservation.
  std::optional<std::vector<ntx::ListedRecord>> unfinished_list() {
    file_->refresh();
    return file_->unfinished_list();
  }
  // The last change's intent is settled by this open's next change as if another open had
  // made it: after a table write that failed and whose index change could not be put right.
  void disown_last_change() { file_->disown_last_commit(); }
  // Whether another open's last change left an intent of either form to settle.
  bool has_unfinished() {
    file_->refresh();
    return file_->unfinished().has_value() || file_->list_unfinished();
  }
  static std::uint64_t key_hash(std::string_view key);

  // Another station holds the index lock (shared use): its change may be under way.
  bool writer_active() { return file_->writer_active(); }
  // The tree as this open sees it, the header read again first: two marks are the same only
  // when no change was committed between them (by anyone). Exclusive use: always the same.
  std::uint64_t change_mark() {
    file_->refresh();
    return file_->epoch();
  }

  // Walks the whole tree and the free list; a Fault names the first problem. `visit` (when
  // given) is called with every entry in key order as the walk passes it; when it returns
  // false the walk stops there (the report then counts only what was walked).
  using EntryVisitor = std::function<bool(std::string_view key, std::uint32_t recno)>;
  NtxCheckReport check(const EntryVisitor& visit = {});

 private:
  enum class At { End, Entry, Before };
  struct CursorState {
    At at;
    ntx::Path path;
    std::uint64_t epoch;
    std::string key;
    std::uint32_t recno;
    int run_direction;
    std::uint64_t run_length;
  };
  class Editor;

  template <class F>
  auto reading(F&& op);
  bool step(int direction);
  bool step_once(int direction);
  void fill_ahead(int direction);
  void drop_ahead() {
    ahead_count_ = 0;
    ahead_at_ = 0;
  }
  void fresh_path();
  bool locate(std::string_view key, std::uint32_t recno, ntx::Path& path);
  bool stand(bool ok);  // takes the entry under path_ as the cursor's
  void check_order(bool forward, const std::string& before);
  void count_step(int direction);
  CursorState save() const {
    return {at_, path_, path_epoch_, key_, recno_, run_direction_, run_length_};
  }
  void restore(const CursorState& s);

  std::unique_ptr<ntx::File> file_;
  ntx::Walker walker_;
  OsClock& clock_;
  At at_ = At::End;
  ntx::Path path_;
  std::uint64_t path_epoch_ = 0;
  std::string key_;
  std::uint32_t recno_ = 0;
  int run_direction_ = 0;  // +1 or -1 while skipping one way, 0 after a jump
  std::uint64_t run_length_ = 0;
  // Read-ahead (invariant 5): the entries after the cursor in direction ahead_direction_,
  // each with its path, read at path epoch ahead_epoch_: the first ahead_count_ of ahead_
  // (whose slots are used again, their strings and paths keeping their room); ahead_at_ is
  // the next to serve.
  struct Ahead {
    std::string key;
    std::uint32_t recno;
    ntx::Path path;
  };
  bool read_ahead_ = false;
  bool long_scan_ = false;
  std::vector<Ahead> ahead_;
  std::size_t ahead_count_ = 0;
  std::size_t ahead_at_ = 0;
  int ahead_direction_ = 0;
  std::uint64_t ahead_epoch_ = 0;
};

}  // namespace qv
