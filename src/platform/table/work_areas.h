// work_areas.h: the numbered work areas 1..250, the current one, and record navigation.
//
// Invariants:
//  1. Exactly one area is selected at any time (1 after construction and after close_all).
//  2. An area is in use exactly when it holds an open table; an open that is refused because
//     another program holds the file leaves the area empty and sets neterr(), with no Fault.
//     Every successful open or append clears neterr(); a refused append sets it.
//  3. All navigation of an area (go_top, go_bottom, go_to, skip) goes through first(),
//     last(), next() and previous(), which ask the area's RecordOrder when one is set (an
//     index) and use record numbers otherwise. That is the one place an ordering slots in.
//  4. eof(): the record pointer is past the last record (recno() is record count + 1 and the
//     buffer is a blank record); bof(): a skip backwards hit the first record, or the table
//     is empty. Deleted records are visited like any other.
//  5. A view order (the browse's private sort) takes the place of the index in navigation
//     while the index stays the table's observer, following every change; setting or
//     dropping an index drops the view order. A filter makes navigation pass over the
//     records it does not hold for (asked with the record in the buffer); go_to goes to any
//     record. Both go with the table.
//  6. An alias is unique among the areas in use; the default alias is the file's name
//     without directory and extension, in upper case.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "dbf_table.h"

namespace qv {

// An ordering of an area's records (an index). It also follows the table's changes.
class RecordOrder : public TableObserver {
 public:
  // Record numbers in this order; 0 when there is none (empty, past the end, before start).
  virtual std::uint32_t first(DbfTable& table) = 0;
  virtual std::uint32_t last(DbfTable& table) = 0;
  virtual std::uint32_t next(DbfTable& table, std::uint32_t recno) = 0;
  virtual std::uint32_t previous(DbfTable& table, std::uint32_t recno) = 0;
};

class WorkArea {
 public:
  bool in_use() const { return table_ != nullptr; }
  DbfTable& table();  // Fault when the area is not in use
  const std::string& alias() const { return alias_; }

  // --- navigation ---
  void go_top();
  void go_bottom();
  void go_to(std::uint32_t recno);
  void skip(std::int64_t n = 1);
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool found() const { return found_; }
  void set_found(bool found) { found_ = found; }
  std::uint32_t recno() const;
  std::uint32_t record_count();
  bool deleted() const;
  // A sequential scan (locate, copy, index build) may read ahead while the guard lives; the
  // browse reads each screen as one short scan, with a read-ahead of about a screen.
  class Scan {
   public:
    explicit Scan(WorkArea& a, std::size_t read_ahead = DbfTable::kReadAhead) : table_(a.table()) {
      table_.begin_scan(read_ahead);
    }
    ~Scan() { table_.end_scan(); }
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

   private:
    DbfTable& table_;
  };

  // --- fields and changes (the current record) ---
  int field_index(std::string_view name);  // Fault when there is no such field
  Value field(std::string_view name);
  void replace(std::string_view name, const Value& value);
  void delete_record() { table().set_deleted(true); }
  void recall() { table().set_deleted(false); }
  bool lock_record() { return table().lock_record(); }
  bool lock_file() { return table().lock_file(); }
  void unlock() { table().unlock(); }
  void pack();  // then the first record is current
  void zap();

  // --- the ordering seam (indexes) ---
  void set_order(std::unique_ptr<RecordOrder> order);  // nullptr: record-number order
  RecordOrder* order() const { return order_.get(); }

  // --- the browse's view: a private order and a filter (invariant 5) ---
  void set_view_order(std::unique_ptr<RecordOrder> order);  // nullptr: the index again
  RecordOrder* view_order() const { return view_order_.get(); }
  using Filter = std::function<bool()>;
  void set_filter(Filter holds);  // empty: no filter
  bool filtered() const { return static_cast<bool>(filter_); }
  // The current record is one the filter passes over (false at end of file).
  bool hidden();

 private:
  friend class WorkAreas;
  void attach(std::unique_ptr<DbfTable> table, std::string alias);
  void detach();
  std::uint32_t first();
  std::uint32_t last();
  std::uint32_t next(std::uint32_t recno);
  std::uint32_t previous(std::uint32_t recno);
  RecordOrder* navigation() const { return view_order_ ? view_order_.get() : order_.get(); }
  // The record after (forward) or before `recno` in the order, the filter aside.
  std::uint32_t step(std::uint32_t recno, bool forward);
  // From `recno` on (forward) or back, the first record the filter holds for; 0 when none.
  std::uint32_t shown(std::uint32_t recno, bool forward);
  void position(std::uint32_t recno);  // 0: end of file

  std::unique_ptr<DbfTable> table_;
  std::unique_ptr<RecordOrder> order_;
  std::unique_ptr<RecordOrder> view_order_;
  Filter filter_;
  std::string alias_;
  bool eof_ = true, bof_ = true, found_ = false;
};

class WorkAreas {
 public:
  static constexpr int kAreas = 250;
  WorkAreas();
  ~WorkAreas();
  WorkAreas(const WorkAreas&) = delete;
  WorkAreas& operator=(const WorkAreas&) = delete;

  int selected() const { return selected_; }
  WorkArea& current() { return area(selected_); }
  WorkArea& area(int n);  // Fault outside 1..250
  // Selects area n; 0 selects the lowest area not in use (Fault when all are).
  void select(int n);
  // The area whose alias is `alias` (or a number 1..250, or a letter A..J); 0 when none.
  int find_alias(std::string_view alias) const;

  // Opens the table `name` (".DBF" added when the name has no extension; drive prefix and
  // case-insensitive match as in table_files.h) into the current area, closing what was
  // there, then goes to the first record. False when another program holds the file.
  bool use(std::string_view name, OpenMode mode = OpenMode::Shared, std::string_view alias = "");
  void close();  // the current area
  void close_all();  // every area; selects area 1
  // The area (1..250) holding the file at `path`, or 0.
  int area_holding(const std::string& path) const;

  bool neterr() const { return neterr_; }
  void set_neterr(bool value) { neterr_ = value; }
  // Appends a blank record to the current area's table; sets neterr() from the outcome.
  bool append_blank();

  // The clock that the tables opened from now on wait on for another station's short locks
  // (dbf_table.h): the system's, or a test's virtual one.
  void set_clock(OsClock& clock) { clock_ = &clock; }

 private:
  std::unique_ptr<WorkArea[]> areas_;
  OsClock* clock_ = &system_clock();
  int selected_ = 1;
  bool neterr_ = false;
};

// The name of a table as it is opened: ".DBF" added when the last part has no extension.
std::string table_file_name(std::string_view name);
// The default alias of a table file: its name without directory and extension, upper case.
std::string default_alias(std::string_view path);

}  // namespace qv
