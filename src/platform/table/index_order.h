// index_order.h: an .NTX index as the record order of a work area, kept current by every
// change of its table; opening, closing, building and seeking.
//
// Invariants:
//  1. An area has at most one open index; opening or building one closes the one before.
//  2. The key of a record is the key expression evaluated on that record in the area's own
//     table (RecordContext): never on the current record of another area.
//  3. Every change of the table passes the index at once through the table's change hook:
//     a replace that changes the key moves its entry, append blank inserts one, pack and zap
//     build the file again from the new records before their commit point, and the rewrite
//     puts it in place with the new table (table_pack.h).
//  4. A record's index change comes before its table write and is one step with it for the
//     other stations: the new key is computed, the index lock taken and the change
//     committed in before_write, and the lock held until the write is done (Changed,
//     Appended). A write that then fails puts the index back as it was (write_abandoned),
//     so no index change fails after its table change. A lock that another station keeps
//     past the busy timeout is the Fault "index busy", a key that cannot be computed is its
//     Fault, and an index without the record's old entry is the Fault "out of date", all
//     with nothing written. Locks are taken in one order: the record's (and, appending, the
//     table's append lock), then the index's.
//  5. Skipping keeps the index cursor: when it stands on the record being left, the step is
//     one move of the cursor, not a search from the root, so a walk follows the index's
//     own entries and always ends. A record whose key is not its entry's (met by a step
//     from it, or by go top / go bottom) is the Fault "out of date" naming the index and the
//     record (unless another station's change of it is in flight).
//  6. An open index holds a shared lock on byte 0x7FFFFFFE of its file (the open mark of
//     the tables); a build takes that byte exclusively, so it never replaces a file that
//     another area or station has open. A build, and an open over a table held
//     exclusively (which changes the index without its lock), are refused while another
//     program holds the index's change lock.
//  7. Key text: character values as they are, cut or padded to the key size; numbers by
//     numeric_key (width = key size, the header's decimals); dates as DTOS; logicals T/F.
//  8. A step forward in a long scan of a table larger than its budget names the records of
//     the entries from the cursor on to the table (DbfTable::walk_window_room,
//     read_walk_window) once for every window's worth of steps, counted from the last time
//     it did; first, last and previous start the count again. The window is a cache only:
//     the walk still takes every record from its entry, and one the window does not hold is
//     read alone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "expression.h"
#include "fault.h"
#include "function_registry.h"
#include "progress.h"
#include "record_context.h"
#include "table_file.h"
#include "work_areas.h"

namespace qv {

// The index file itself stays behind the table layer: only its names are needed here.
class NtxIndex;
namespace ntx {
enum class Use;
struct ListedRecord;
}  // namespace ntx

// The open mark of an index file, held while the descriptor lives.
class OpenMark {
 public:
  // Shared: taken unless a build holds the file. Exclusive: taken unless anyone has it open
  // or another program holds its change lock.
  OpenMark(const std::string& path, bool exclusive);
  ~OpenMark();
  OpenMark(const OpenMark&) = delete;
  OpenMark& operator=(const OpenMark&) = delete;
  bool held() const { return held_; }
  // True when another program holds the index's change lock (byte 1,000,000,000).
  bool changing_elsewhere() const;
  void release();

 private:
  TableFile file_;
  bool held_ = false;
};

class IndexOrder final : public RecordOrder {
 public:
  // Opens the index file at `path` over `table` (read-only when the table is); Fault when it
  // is damaged or not writable beside a writable table, its key does not compile against
  // the table, or a build holds it.
  IndexOrder(DbfTable& table, const std::string& path, const FunctionRegistry* functions);
  ~IndexOrder() override;

  const std::string& path() const { return path_; }
  const std::string& expression() const;
  // 'C', 'N' or 'D': the type of the key expression's value.
  char key_type() const { return key_type_; }
  NtxIndex& index() { return *index_; }
  // A Fault when the index's numeric keys are not in this engine's form (index_key_form.h).
  void refuse_foreign_keys();
  // The key of the record in the table's buffer, as the index stores it.
  std::string key_of_buffer();

  // The record the index cursor stands on; a Fault naming the index when the table has no
  // such record (an index of another table, or a damaged one).
  std::uint32_t entry_record(DbfTable& table);
  // Record `recno`, named by an entry, checked as entry_record checks it.
  std::uint32_t named_record(DbfTable& table, std::uint32_t recno);

  // The record of the change this open took back out of the index (a writer that died
  // between its index change and its table write, indexes.md), 0 when none.
  std::uint32_t put_back_at_open() const { return put_back_at_open_; }

  // How long a change waits for another station's index lock before it is "index busy".
  void set_busy_timeout_ms(int ms) { busy_timeout_ms_ = ms; }

  std::uint32_t first(DbfTable& table) override;
  std::uint32_t last(DbfTable& table) override;
  std::uint32_t next(DbfTable& table, std::uint32_t recno) override;
  std::uint32_t previous(DbfTable& table, std::uint32_t recno) override;
  void on_table_event(DbfTable& table, TableEvent event) override;
  void before_write(DbfTable& table, TableEvent coming) override;
  void write_abandoned(DbfTable& table) override;
  std::vector<std::string> rewritten_files() override { return {path_}; }
  void write_rewritten(DbfTable& table) override;
  // A batch's records (append_batch.h): each one's key is noted as the batch shows it, and
  // the keys of a block go in with one commit under the index lock before the block is
  // written (sorted, so that neighbouring keys land in pages already copied), the lock held
  // until Appended or write_abandoned. The commit's intent names the block's last record and
  // its key: a block is written with one write, so when the table has that record with that
  // key, it has the whole block.
  bool note_appending(DbfTable& table) override;
  void before_block_write(DbfTable& table, std::uint32_t first, std::uint32_t last) override;
  // Gives back the pages the blocks' commits freed (NtxIndex::give_back_pages), and the pages
  // of its own last commit's list intent, with one try for the index lock: refused, they
  // stay unused until a build (or the next commit).
  void appending_ended(DbfTable& table) noexcept override;
  // Drops the note of record `recno` when it is the last one taken (an index after this one
  // could not note the record).
  void forget_appending(std::uint32_t recno);
  // The entries of records first..last (their keys worked out from the records in the table)
  // taken out in one change under the index lock; "index busy" as for any change.
  void withdraw_appended(DbfTable& table, std::uint32_t first, std::uint32_t last) override;
  // A change batch's records (change_batch.h): each one's old and new key noted, and every
  // entry that moves moved in one commit under the index lock before the first record is
  // written (a record whose key stays takes no part), the lock held until the batch ends.
  // The commit's intent lists each record moved and its new key (ntx-format.md), so that
  // the next open can bring the entries of records whose writes were never made (or torn)
  // to the keys those records hold. A batch that stops after the commit does the same at
  // once (changes_abandoned).
  bool takes_changes() override { return true; }
  void note_change(DbfTable& table, bool written) override;
  void before_changes_write(DbfTable& table) override;
  void changes_written(DbfTable& table) noexcept override;
  void changes_abandoned(DbfTable& table, bool table_written) noexcept override;
  // Gives back the pages the batches' commits freed and the last list's pages, as
  // appending_ended does.
  void changes_ended(DbfTable& table) noexcept override { appending_ended(table); }

 private:
  static std::unique_ptr<OpenMark> open_mark(const std::string& path, bool exclusive_table);
  void stand_on(DbfTable& table, std::uint32_t recno);
  void name_walk_window(DbfTable& table);
  std::uint32_t landed(DbfTable& table, const std::function<bool()>& move, bool check);
  std::uint32_t settle_unfinished(DbfTable& table, bool buffer_free);
  std::string checker_key(DbfTable& table, std::uint32_t recno);
  std::string current_key(DbfTable& table, std::uint32_t recno, bool buffer_free);
  std::uint32_t bring_to_table(DbfTable& table, const std::vector<ntx::ListedRecord>& listed,
                               bool buffer_free);
  bool repair_unfinished(DbfTable& table);
  void find_entry(DbfTable& table, std::uint32_t recno, bool same_walk);
  Fault out_of_date(std::uint32_t recno) const;
  void reopen(DbfTable& table);
  template <class Change>
  void change_index(DbfTable& table, Change change);
  void drop_reservation() noexcept;
  void disown() noexcept;

  std::string path_;
  ntx::Use use_;
  bool writable_;  // the index is opened for writing unless its table is read-only
  std::unique_ptr<OpenMark> mark_;
  std::unique_ptr<NtxIndex> index_;
  RecordContext context_;
  Expression key_;
  char key_type_ = 'C';
  std::string before_;  // the key before a change (Changing event)
  std::string after_;  // the key the coming write gives the record (before_write)
  bool after_known_ = false;
  std::string scratch_;  // the key of the record a skip leaves or lands on
  // A long walk's window (DbfTable::read_walk_window): the records it names, and the steps
  // forward before the next is named (0: at the next step forward).
  std::vector<std::uint32_t> coming_;
  std::size_t window_steps_ = 0;
  std::vector<std::pair<std::string, std::uint32_t>> noted_;  // a batch's pending block
  struct BatchMove {
    std::string before, after;
    std::uint32_t recno;
  };
  std::vector<BatchMove> moves_;  // a change batch's records and keys
  bool batch_committed_ = false;  // this index committed the batch's entries
  int busy_timeout_ms_ = 2000;
  std::uint32_t put_back_at_open_ = 0;
  const FunctionRegistry* functions_;
  // A second open of the table, to read a record without disturbing the buffer.
  struct Checker {
    std::unique_ptr<DbfTable> table;
    std::unique_ptr<RecordContext> context;
    std::optional<Expression> key;
  };
  std::unique_ptr<Checker> checker_;
};

// The key type of an index over `key`: 'N' or 'D' when its value on the table's current
// record is a number or a date, else 'C'.
char key_type_of(const Expression& key);
// The key of the table's current record under `key`, for an index of that type, key size
// and decimals (invariant 7), into `out`.
void record_key_text(const Expression& key, char type, std::uint16_t size, std::uint16_t decimals,
                     std::string& out);

// What a reader of an index's files runs first (check): opens the index over the table as
// every open does, which takes back out a change whose writer died before its table write.
// Returns the record of that change, 0 when there was none; an index that cannot be opened
// over the table is left as it is, for the reader to name what is wrong.
std::uint32_t put_back_unfinished_change(DbfTable& table, const std::string& index_path,
                                         const FunctionRegistry* functions);

// The file name of an index as typed: ".NTX" added when the last part has no extension.
std::string index_file_name(std::string_view name);

// Closes the area's index, opens `name` (drive prefix and letter case as for tables) and
// goes to the first record in index order. A missing or damaged file is a Fault.
void open_index(WorkArea& area, const std::string& name,
                const FunctionRegistry* functions = nullptr);
void close_indexes(WorkArea& area);
// The key expression of the area's index as the file stores it (INDEXKEY), "" when none.
std::string index_key(const WorkArea& area);
// The area's open index, or nullptr.
IndexOrder* index_order(const WorkArea& area);

// Builds the index of `key_expression` over every record of the area's table (deleted ones
// included) into the file `name`, replacing a file of that name; it becomes the area's
// only index and the first record in key order is current. A shared table is held under
// the file lock while its records are read; `progress` is told the records read. Returns
// the number of keys written.
std::uint64_t build_index(WorkArea& area, std::string_view key_expression, const std::string& name,
                          const FunctionRegistry* functions = nullptr,
                          const Progress& progress = {});

// Seeks `value` (a text: the first key that begins with it, a blank text the first key; a
// number: an equal key, never one it rounds to, so a number with more decimals than the key
// finds none; a date: its DTOS key) in the area's index. Found: stands on the
// record, FOUND() true. Not found: soft seek stands on the next greater key (FOUND() false,
// not at end of file) or, past every key, at end of file; a plain seek goes to end of file.
// Returns found(). Fault when the area has no index or the value's type does not fit it.
bool seek(WorkArea& area, const Value& value, bool soft);

// For each value (as seek takes it), the record of the first entry that seek finds for it,
// 0 when none: a batch of lookups that reads the index as one tree, with one look at its
// header for the whole batch, and moves neither the area nor its table's buffer. Fault as
// seek; an entry naming a record the table does not have is the Fault entry_record gives.
std::vector<std::uint32_t> seek_records(WorkArea& area, const std::vector<Value>& values);

}  // namespace qv
