// dbf_table.h: one open table of any dialect (.DBF with its memo file), its record buffer
// and locks.
//
// A DbfTable is opened shared or exclusive. The open is marked by a lock on byte 0x7FFFFFFE
// of the table file (shared lock for a shared open, exclusive lock for an exclusive one), so
// that opens that may not coexist refuse each other between programs and within one process.
// Record, file and append locks follow the network convention (doc/locking.md); all locks
// are open-file-description locks taken with one try. An exclusive open also takes every
// lock of the convention on the table and keeps them while it is open, and finds the memo
// file's allocation lock free: a lock of the convention held elsewhere (by a program that
// does not know the open mark) refuses it like another open.
// Invariants:
//  1. Shared use trusts no cache across moves outside a scan: load() reads the record from
//     the file, lock_record() and lock_file() read the current record again, and
//     record_count() follows the file size (load() of a record within the header's count
//     last seen asks it only when the record does not read whole). Between begin_scan and end_scan (and only then)
//     a step next to the record loaded before reads ahead, a long scan's jumps read blocks
//     of records (record_blocks.h) or, over a table larger than their budget, the window
//     of records its walk names (walk_window.h), and the count is the one last seen: the
//     file is asked again only for a record past it (has_record), so a record another
//     station appends during the scan is met, and a record read during the scan may be as
//     old as the scan unless it is locked (read again) or loaded with load_fresh. Exclusive
//     use reads through the read-ahead buffer, and in a scan through the blocks and the
//     window, which every write keeps up to date; only a step next to the record loaded
//     before fills the buffer.
//  2. A write (replace, set_deleted) to a shared table needs the lock of the current record
//     or the file lock, else it is the Fault "lock required". Writes at the end-of-file
//     position (no record) change nothing.
//  3. Every change passes notify(): TableEvent::Changing with the record as it was in the
//     buffer, then Changed with the record as written; Appended after a new blank record;
//     Rewritten after pack or zap, whose new records the observer wrote its files from
//     before (write_rewritten). An index keeps itself current through this one hook.
//     Before the write of a changed or appended record, the observer is shown the record
//     as it will be written (before_write). A Fault from Changing or before_write stops the
//     change with nothing written; once Changing has returned (or, for an append,
//     before_write has been called), either the event that ends the change follows or, on
//     a Fault before the write was made, write_abandoned.
//  4. After the last record the file holds one 0x1A; the header's count and date are
//     written by every append (and the date on close after any change). An append whose
//     write fails is taken back (write_undo.h): the file is byte for byte as before it.
//  5. Memo text goes to new blocks at the end of the memo file, reached only through
//     MemoFile (memo_file.h); a memo block past the end of the memo file is a Fault naming
//     the file, never a read past a buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbf_header.h"
#include "memo_file.h"
#include "os_clock.h"
#include "progress.h"
#include "table_file.h"
#include "value.h"

namespace qv {

enum class OpenMode { Shared, Exclusive };

class DbfTable;
class RecordBlocks;
class WalkWindow;
class WriteUndo;
struct TableRewrite;

enum class TableEvent { Changing, Changed, Appended, Rewritten };

// The seam through which an index follows the changes of its table.
class TableObserver {
 public:
  virtual ~TableObserver() = default;
  virtual void on_table_event(DbfTable& table, TableEvent event) = 0;
  // The buffer (record number and bytes) holds the record as the coming write puts it in
  // the file; `coming` is the event that will follow the write (Changed or Appended). A
  // Fault thrown here stops the change before anything is written.
  virtual void before_write(DbfTable& table, TableEvent coming) { (void)table, (void)coming; }
  // The change announced by Changing or before_write ended in a Fault: the event that would
  // have ended it will not come. Must not throw.
  virtual void write_abandoned(DbfTable& table) { (void)table; }
  // Pack and zap (table_pack.h): the files the observer keeps from the table's records (its
  // indexes), which the rewrite lists and puts in place together with the new table.
  virtual std::vector<std::string> rewritten_files() { return {}; }
  // Before the commit point, the table reading the new records (not yet in place): writes
  // each file of rewritten_files() anew as rewrite_temp_name(file), whole and synced. A
  // Fault stops the rewrite with the old files in place. Rewritten follows once they are.
  virtual void write_rewritten(DbfTable& table) { (void)table; }
  // A batch of appends (append_batch.h) shows the observer each record before it joins the
  // batch's pending block: the buffer holds it (its record number and bytes), not yet in the
  // file. true: the observer keeps what it needs of it and takes the block as a whole
  // (before_block_write); false (the default): the batch writes each record on its own,
  // announced as an append is (before_write, then Appended). A Fault keeps the record out
  // of the batch; the records noted before it stay noted.
  virtual bool note_appending(DbfTable& table) {
    (void)table;
    return false;
  }
  // Records first..last, each shown to note_appending, are about to be written with one
  // write. A Fault stops it with nothing written, and write_abandoned follows; otherwise,
  // once they are written, Appended (the buffer holding record `last`), or write_abandoned
  // when the write failed and was taken back. write_abandoned also drops what was noted.
  virtual void before_block_write(DbfTable& table, std::uint32_t first, std::uint32_t last) {
    (void)table, (void)first, (void)last;
  }
  // The batch whose records note_appending was shown ended (AppendBatch::finish): the
  // observer tidies up after its blocks (an index gives back the pages its changes freed).
  // Must not throw.
  virtual void appending_ended(DbfTable& table) noexcept { (void)table; }
  // Records first..last, appended (each announced by Appended) and now the table's last, are
  // about to be cut off the table again (append_batch.h, withdraw): every entry for them
  // goes. A Fault leaves them in the table.
  virtual void withdraw_appended(DbfTable& table, std::uint32_t first, std::uint32_t last) {
    (void)table, (void)first, (void)last;
  }
  // A batch of changes to records already in the table (change_batch.h). true: the observer
  // takes the batch as a whole. Each change is shown to note_change twice, the buffer
  // holding the record as it is (`written` false), then as it will be written (true); a
  // Fault from it stops the batch with nothing written, and changes_abandoned follows.
  // before_changes_write comes before the first record is written (an index moves the
  // entries of all of them in one commit under its lock, held until the batch ends; a Fault
  // stops the batch with nothing written); then changes_written once every record is
  // written, or changes_abandoned when the batch ended in a Fault (`table_written`: a record
  // write was tried, so the table may hold some of the changes). Both end what was noted
  // and must not throw. false (the default): each change is written as a replace of the
  // whole record is (Changing, before_write, Changed).
  virtual bool takes_changes() { return false; }
  virtual void note_change(DbfTable& table, bool written) { (void)table, (void)written; }
  virtual void before_changes_write(DbfTable& table) { (void)table; }
  virtual void changes_written(DbfTable& table) noexcept { (void)table; }
  virtual void changes_abandoned(DbfTable& table, bool table_written) noexcept {
    (void)table, (void)table_written;
  }
  // The change batches of a run ended (ChangeBatch::finish): the observer tidies up after
  // them as after an append batch (appending_ended). Must not throw.
  virtual void changes_ended(DbfTable& table) noexcept { (void)table; }
};

class DbfTable {
 public:
  static constexpr std::size_t kReadAhead = 256 * 1024;  // a scan's read-ahead, unless given

  // Opens an existing table. Returns nullptr when another program (or another open in this
  // process) holds the file in a way that refuses this open; throws a Fault when the file
  // cannot be opened or is damaged. The record buffer is at the end-of-file position. A
  // pack another station left unfinished is finished or undone first, waiting on `clock`
  // (which becomes the table's clock) while another has it in hand (table_pack.h).
  static std::unique_ptr<DbfTable> open(const std::string& path, OpenMode mode,
                                        OsClock& clock = system_clock());
  // Writes a new empty table (and its .DBT when there are memo fields), replacing a file of
  // that name unless another program has it open or holds a lock of the convention on it
  // (then a Fault). Each file is written whole under a name of its own and renamed into
  // place (new_file.h): a link at either name is replaced, never followed. The files take
  // the mode and group of those they replace, else of `mode_like` (a table, and its memo
  // file), else the umask's. Returns the path of the memo file written, or "" when none.
  // `rules`, `dialect`: see make_dbf_header; a dialect whose memo format new_memo_file does
  // not give makes no table with memo fields (a Fault, nothing written).
  static std::string create(const std::string& path, const std::vector<FieldInfo>& fields,
                            std::uint8_t language = 0, FieldRules rules = FieldRules::New,
                            const std::string& mode_like = {}, Dialect dialect = Dialect::DBase3);
  ~DbfTable();
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  void close();

  const std::string& path() const { return path_; }
  const std::string& memo_path() const { return memo_path_; }
  OpenMode mode() const { return mode_; }
  bool exclusive() const { return mode_ == OpenMode::Exclusive; }
  // False: a read-only file (no locks), or a table this program reads but cannot write back
  // as its own programs would (read_only_reason says why; lock_record, replace, append and
  // pack are then the Fault "opened read-only: REASON").
  bool writable() const { return file_.writable() && header_.read_only_reason.empty(); }
  const std::string& read_only_reason() const { return header_.read_only_reason; }
  const DbfHeader& header() const { return header_; }
  const std::vector<FieldInfo>& fields() const { return header_.fields; }
  int field_count() const { return static_cast<int>(header_.fields.size()); }
  int field_index(std::string_view name) const { return header_.field_index(name); }
  TableFile::Identity identity() const { return file_.identity(); }
  // The table file's change stamp (table_file.h): a write by any station changes it.
  TableFile::Stamp stamp() const { return file_.stamp(); }
  // Whether the table file, and its memo file when one is open, are the files their names
  // hold themselves, not reached through a link: a table just made by create and opened by
  // name was not replaced by a link in between.
  bool opened_own_files() const;

  // --- records ---
  std::uint32_t record_count();
  // Whether record n is in the table (1 .. count). In a scan of a shared table the count
  // last seen answers, and the file is asked only for a record past it.
  bool has_record(std::uint32_t n);
  // Loads record n (1-based) into the buffer; outside 1..record_count() the buffer becomes
  // the blank end-of-file record, recno() is record_count() + 1 and the result is false.
  bool load(std::uint32_t n);
  // load, and in a scan of a shared table the record read from the file whatever the scan
  // holds of it (which then holds it as read): for a record another station may have just
  // changed.
  bool load_fresh(std::uint32_t n);
  // During a scan: record n is loaded soon (a walk knows its next records); a hint only.
  void prefetch(std::uint32_t n) const;
  std::uint32_t recno() const { return recno_; }
  bool at_record() const { return at_record_; }
  bool deleted() const { return record_[0] == '*'; }
  std::string_view record_bytes() const { return record_; }
  std::string_view field_bytes(int index) const;
  Value field_value(int index);  // memo fields read their text from the .DBT
  // A field other than a memo as dump writes it: the bytes as they stand, but for the binary
  // fields (binary_field in dbf_header.h) the text of their value: I in digits, Y with four
  // decimals, B in the fewest digits that read back as the same double, T as
  // "YYYY-MM-DDTHH:MM:SS" (blank when it holds none), the null flags in hex digits.
  std::string stored_text(int index) const;
  std::string memo_text(int index);
  // What a memo field holds, without reading its whole text: whether there is any text
  // (the browse's marker), and its length in bytes.
  bool memo_has_text(int index);
  std::uint64_t memo_length(int index);

  // Up to `count` records from record `first` on, as stored (deletion flag first), read
  // from the file into `into` in one read; returns how many (0 past the last record). The
  // record buffer is not moved. For a scan of raw records (dump).
  std::uint32_t read_records(std::uint32_t first, std::uint32_t count, std::string& into);
  // Records `first` .. first + count - 1, which the table holds (record_count said so), read
  // the same way; fewer only when the file was cut meanwhile. It touches nothing of the
  // table but its file, so several threads may read so at once while one goes on with the
  // table (a dump's blocks read on the threads that format them).
  std::uint32_t read_held_records(std::uint32_t first, std::uint32_t count,
                                  std::string& into) const;

  // A sequential scan may read ahead (up to `read_ahead` bytes of records at a time); end_scan
  // drops what was read ahead (shared use).
  void begin_scan(std::size_t read_ahead = kReadAhead);
  void end_scan();
  bool scanning() const { return scanning_; }
  // A scan with the default read-ahead (a whole walk), not one given its own (a screen of
  // the browse).
  bool long_scan() const { return scanning_ && window_bytes_ == kReadAhead; }
  // A walk in another order than the file's (an index walk) during a long scan of a table
  // whose records do not fit the scan's budget: how many records of its next steps it may
  // name to read_walk_window; 0 otherwise (a table within the budget reads blocks of
  // records for its jumps, record_blocks.h).
  std::size_t walk_window_room();
  // The records `recnos` names (the walk's coming records in its order) read in file order
  // and held for the scan in place of those named before (walk_window.h); `recnos` takes
  // the list named before, to be used again.
  void read_walk_window(std::vector<std::uint32_t>& recnos);
  // The bytes of records a long scan holds at most, in blocks or in a walk's window:
  // RecordBlocks::kBudget unless a test gives less.
  void set_scan_budget(std::size_t bytes);

  // --- changes ---
  void replace(int index, const Value& value);
  void set_deleted(bool deleted);
  // Appends a blank record and makes it current. Shared: takes the append lock and then
  // the new record's lock (dropping the table's other lock); false when either is refused.
  bool append_blank();
  // Writes the header's date (and, in exclusive use, the count) now rather than on close.
  void flush_header() { write_header_update(mode_ == OpenMode::Exclusive); }
  // A header count behind the whole records the file holds, as an appender killed between
  // its record write and its header write leaves it: under the append lock (one try) the
  // count is written as the file gives it. Returns how many records the count took in: 0
  // when it was right, the append lock is held (an append under way) or the file is read
  // only. Stale bytes past an end mark where the count says the records end stay out.
  std::uint32_t settle_count();

  // --- locks ---
  // Every change made so far on the disk (the table file; memo text is synced as it is
  // written): called before a change is acknowledged; nothing when every write is on the
  // disk already. A Fault when the system refuses. A change made since syncs() returned a
  // value is on the disk once unsynced() is false or syncs() has moved on.
  void sync() { file_.sync(); }
  // Every write to the table file by any station on the disk, even when this open wrote
  // nothing since its last sync: before an index commit replaces the intent of another
  // station's change, whose writes that station may not have synced yet.
  void sync_all() { file_.sync_all(); }
  // A table written whole in a work folder of its own and put in place by durable_replace,
  // which syncs it first (an import's new table): its appends skip the syncs that put each
  // block's records on the disk before its count, as nothing reads the file before it is in
  // place and any failure throws it away.
  void skip_append_syncs() { append_syncs_ = false; }
  bool unsynced() const { return file_.unsynced(); }
  std::uint64_t syncs() const { return file_.syncs(); }
  bool lock_record();  // the current record; always true when exclusive
  bool lock_file();
  void unlock();
  std::uint32_t locked_record() const { return locked_record_; }
  bool file_locked() const { return file_locked_; }

  // --- pack and zap (table_pack.cpp): exclusive use only, else "exclusive required" ---
  void pack();
  // pack, telling `progress` the records read of the total.
  void pack_with_progress(const Progress& progress);
  void zap();

  // The clock that waits for another station's short locks (the memo file's, the index's)
  // run on: the system's, unless a test gives a virtual one. It must outlive the table.
  OsClock& clock() const { return *clock_; }
  void set_clock(OsClock& clock) { clock_ = &clock; }

  void set_observer(TableObserver* observer) { observer_ = observer; }
  TableObserver* observer() const { return observer_; }

  // For pack and zap: the test hook called between the steps of a rewrite (see table_pack.h).
  using RewriteHook = void (*)(int step);
  static void set_rewrite_hook(RewriteHook hook);

 private:
  friend class AppendBatch;  // append_batch.h: the block writer of bulk appends
  friend class ChangeBatch;  // change_batch.h: many records changed under one index commit
  DbfTable() = default;
  void notify(TableEvent event);
  void notify_before_write(TableEvent coming);
  void notify_abandoned() noexcept;
  void require_write_lock() const;
  void require_writable() const;
  std::uint32_t count_from_file();
  void read_record_from_file(std::uint32_t n);
  bool read_listed_record(std::uint32_t n);
  bool read_from_window(std::uint32_t n);
  void fill_window(std::uint32_t n, bool backward);
  void patch_window(std::uint32_t n, std::size_t offset, std::string_view bytes);
  void drop_window();  // the read-ahead and a scan's blocks: what is held of the records
  void release_locks();
  void mark_changed();
  void write_change(std::size_t at, std::string_view bytes);
  void write_header_update(bool with_count, WriteUndo* undo = nullptr);
  void write_appended(std::uint32_t first, std::string_view records, bool& in_file);
  std::uint64_t record_offset(std::uint32_t n) const {
    return header_.header_length + static_cast<std::uint64_t>(n - 1) * header_.record_length;
  }
  MemoFile& writable_memo();
  // The memo block of memo field `index` in the buffer (0: no memo); a block with no memo
  // file to read it from is a Fault.
  std::uint32_t memo_block(int index);
  // Pack and zap (table_pack.cpp): the rewrite, its copy up to the commit point, the copy's
  // records and memos, and the commit.
  void rewrite(bool keep_records, const Progress& progress);  // pack (true) or zap (false)
  void rewrite_copy(TableRewrite& r, const Progress& progress);
  std::uint32_t copy_records(TableRewrite& r, const Progress& progress);
  void copy_memos(char* record, TableRewrite& r);
  void rewrite_commit(TableRewrite& r);
  // The files the table reads from, exchanged with those given (the rewrite's new pair).
  struct Files {
    TableFile file;
    std::unique_ptr<MemoFile> memo;
    DbfHeader header;
    std::uint32_t count = 0;
  };
  void exchange_files(Files& other);
  void write_rewritten_from(TableRewrite& r);

  std::string path_;
  std::string memo_path_;
  OpenMode mode_ = OpenMode::Shared;
  TableFile file_;
  std::unique_ptr<MemoFile> memo_ = new_memo_file();  // never null: open or not, its format
  DbfHeader header_;
  OsClock* clock_ = &system_clock();

  std::string record_;
  std::uint32_t recno_ = 0;
  bool at_record_ = false;

  std::uint32_t count_ = 0;  // exclusive: the count; shared: the header count last seen
  std::uint32_t scan_count_ = 0;  // shared, during a scan: the count last seen
  bool scan_count_known_ = false;  // scan_count_ holds since the scan began or the last append
  bool scanning_ = false;
  std::unique_ptr<RecordBlocks> blocks_;  // a scan's jumps (never null once open)
  std::unique_ptr<WalkWindow> walk_;  // a walk's next records (never null once open)
  std::string window_;  // read-ahead: window_records_ records from window_first_
  std::uint32_t window_first_ = 0;
  std::uint32_t window_records_ = 0;
  std::uint32_t last_loaded_ = 0;  // the record loaded before: steps next to it read ahead
  std::size_t window_bytes_ = kReadAhead;  // the read-ahead of the scan

  std::uint32_t locked_record_ = 0;
  bool file_locked_ = false;
  bool changed_ = false;
  TableObserver* observer_ = nullptr;
  bool append_syncs_ = true;  // see skip_append_syncs
};

// Lock offsets of the sharing convention.
constexpr std::uint64_t kLockBase = 1000000000ULL;  // append (header) lock
constexpr std::uint64_t kFileLockLength = 1000000000ULL;  // file lock: kLockBase + 1 ..
constexpr std::uint64_t kOpenMark = 0x7FFFFFFEULL;  // shared/exclusive open mark

// Takes, with one try, every lock of the convention on a table file (the append byte, each
// record, the file range) and keeps them while `f` is open: the exclusive open's hold
// against programs that keep to the record locks but not to the open mark. False when any
// is held elsewhere.
bool hold_convention_locks(TableFile& f);

}  // namespace qv
