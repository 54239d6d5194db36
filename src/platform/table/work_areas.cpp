// work_areas.cpp: areas, aliases, opening and navigation.
#include "work_areas.h"

#include "fault.h"
#include "os_files.h"
#include "table_files.h"

namespace qv {

// --- WorkArea --------------------------------------------------------------------------

DbfTable& WorkArea::table() {
  // Methods that use table_ directly rely on this check having been made first, by their caller or
  // by a bare call to table() whose result is dropped.
  if (!table_) throw Fault("work area not in use");
  return *table_;
}

void WorkArea::attach(std::unique_ptr<DbfTable> table, std::string alias) {
  table_ = std::move(table);
  alias_ = std::move(alias);
  go_top();
}

void WorkArea::detach() {
  // The table's pointer to its observer is cleared while the order still exists; the order is
  // destroyed a few lines below, before the table.
  if (table_) table_->set_observer(nullptr);
  view_order_.reset();
  filter_ = nullptr;
  order_.reset();
  table_.reset();
  alias_.clear();
  eof_ = bof_ = true;
  found_ = false;
}

void WorkArea::set_order(std::unique_ptr<RecordOrder> order) {
  DbfTable& t = table();
  // The table is pointed at the new order before the assignment below destroys the old one, so it
  // never holds a pointer to a destroyed observer. The record pointer does not move.
  t.set_observer(order.get());
  order_ = std::move(order);
  view_order_.reset();
}

void WorkArea::set_view_order(std::unique_ptr<RecordOrder> order) {
  table();  // a Fault when the area is empty
  // Unlike set_order, this leaves the table's observer alone, so the index goes on following
  // changes.
  view_order_ = std::move(order);
}

void WorkArea::set_filter(Filter holds) {
  table();
  filter_ = std::move(holds);
}

bool WorkArea::hidden() { return filter_ && table_ && table_->at_record() && !filter_(); }

// Past either end the result is 0: with no order set and 5 records, forward from 5 asks for record
// 6 and gives 0, and backward from 1 gives 0.
std::uint32_t WorkArea::step(std::uint32_t recno, bool forward) {
  if (RecordOrder* o = navigation())
    return forward ? o->next(*table_, recno) : o->previous(*table_, recno);
  if (forward) return table_->has_record(recno + 1) ? recno + 1 : 0;
  return recno > 1 ? recno - 1 : 0;
}

// Testing a record means loading it, so with a filter set this moves the table's current record
// even when it returns 0. Callers therefore finish with position(). If the filter holds only for
// record 4, going forward from 2 loads 2, 3 and 4 and returns 4. Without a filter nothing is
// loaded.
std::uint32_t WorkArea::shown(std::uint32_t recno, bool forward) {
  if (!filter_) return recno;
  for (; recno != 0; recno = step(recno, forward)) {
    table_->load(recno);
    if (filter_()) return recno;
  }
  return 0;
}

std::uint32_t WorkArea::first() {
  RecordOrder* o = navigation();
  return shown(o ? o->first(*table_) : (table_->record_count() > 0 ? 1 : 0), true);
}

std::uint32_t WorkArea::last() {
  RecordOrder* o = navigation();
  return shown(o ? o->last(*table_) : table_->record_count(), false);
}

std::uint32_t WorkArea::next(std::uint32_t recno) { return shown(step(recno, true), true); }

std::uint32_t WorkArea::previous(std::uint32_t recno) { return shown(step(recno, false), false); }

void WorkArea::position(std::uint32_t recno) {
  eof_ = !table_->load(recno);  // 0 loads the end-of-file record
}

void WorkArea::go_top() {
  table();  // a Fault when the area is empty
  position(first());
  // Both flags are set when no record can be shown, whether the table is empty or the filter holds
  // for none.
  bof_ = eof_;
}

void WorkArea::go_bottom() {
  table();  // a Fault when the area is empty
  position(last());
  bof_ = eof_;
}

void WorkArea::go_to(std::uint32_t recno) {
  DbfTable& t = table();
  position(recno);
  bof_ = eof_ && t.record_count() == 0;
}

void WorkArea::skip(std::int64_t n) {
  DbfTable& t = table();
  if (n == 0) {
    // At end of file there is no record to read again, so both flags stay as they are.
    if (!eof_) position(t.recno());  // read the record again
    return;
  }
  if (n > 0) {
    bof_ = false;
    // The loop stops at end of file however large n is; the step that finds no record positions to
    // 0, which sets eof_.
    for (std::int64_t i = 0; i < n && !eof_; ++i) position(next(t.recno()));
    if (eof_ && t.record_count() == 0) bof_ = true;
    return;
  }
  eof_ = false;
  bof_ = false;
  std::int64_t steps = -n;
  // With 5 records and the pointer at end of file, skip(-2) takes record 5 as its first step and
  // ends on record 4.
  if (!t.at_record()) {  // from the end of file, one step back is the last record
    const std::uint32_t l = last();
    if (l == 0) {
      position(0);
      bof_ = true;
      return;
    }
    position(l);
    --steps;
  }
  for (std::int64_t i = 0; i < steps; ++i) {
    const std::uint32_t at = t.recno();  // the filter may load others on the way
    const std::uint32_t p = previous(at);
    if (p == 0) {
      // A failed search may have left another record in the buffer, so the starting one is loaded
      // again. From record 2 of an unfiltered table, skip(-5) ends on record 1 with bof_ set.
      position(at);
      bof_ = true;
      return;
    }
    position(p);
  }
}

std::uint32_t WorkArea::recno() const { return table_ ? table_->recno() : 0; }
std::uint32_t WorkArea::record_count() { return table_ ? table_->record_count() : 0; }
bool WorkArea::deleted() const { return table_ && table_->at_record() && table_->deleted(); }

int WorkArea::field_index(std::string_view name) {
  const int i = table().field_index(name);
  if (i < 0)
    throw Fault(FaultKind::UnknownName, table_->path() + ": no field " + std::string(name));
  return i;
}

Value WorkArea::field(std::string_view name) { return table_->field_value(field_index(name)); }

void WorkArea::replace(std::string_view name, const Value& value) {
  table_->replace(field_index(name), value);
}

void WorkArea::pack() {
  table().pack();
  go_top();
}

void WorkArea::zap() {
  table().zap();
  go_top();
}

// --- WorkAreas -------------------------------------------------------------------------

WorkAreas::WorkAreas() : areas_(new WorkArea[kAreas]) {}
// Members are destroyed in reverse order of declaration, which would end an area's order before
// its table. Going through detach() clears the observer first.
WorkAreas::~WorkAreas() { close_all(); }

WorkArea& WorkAreas::area(int n) {
  if (n < 1 || n > kAreas) throw Fault("work area " + std::to_string(n) + " out of range");
  return areas_[n - 1];
}

void WorkAreas::select(int n) {
  if (n == 0) {
    for (int i = 1; i <= kAreas; ++i)
      if (!areas_[i - 1].in_use()) {
        selected_ = i;
        return;
      }
    throw Fault("no free work area");
  }
  // Called only for its range check, so a Fault leaves the selection unchanged.
  area(n);
  selected_ = n;
}

int WorkAreas::find_alias(std::string_view alias) const {
  std::string a = upper_ascii(alias);
  while (!a.empty() && a.back() == ' ') a.pop_back();
  // A single letter means an area by position ("C" is 3) unless an open table has that letter as
  // its alias; then the search at the end finds it.
  if (a.size() == 1 && a[0] >= 'A' && a[0] <= 'J') {
    bool taken = false;
    for (int i = 0; i < kAreas; ++i)
      taken = taken || (areas_[i].in_use() && areas_[i].alias() == a);
    if (!taken) return a[0] - 'A' + 1;
  }
  // Up to three digits are read as an area number and never as an alias: "250" gives 250, "251"
  // gives 0. The length limit also keeps stoi in range; "2024" falls through to the alias search.
  if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos && a.size() <= 3) {
    const int n = std::stoi(a);
    return n >= 1 && n <= kAreas ? n : 0;
  }
  for (int i = 0; i < kAreas; ++i)
    if (areas_[i].in_use() && areas_[i].alias() == a) return i + 1;
  return 0;
}

bool WorkAreas::use(std::string_view name, OpenMode mode, std::string_view alias) {
  WorkArea& a = current();
  // Detaching first lets a table be reopened under its own alias without clashing with itself. It
  // also means the area stays empty when anything below fails.
  a.detach();
  const std::string path = resolve_path(table_file_name(name));
  std::string al = alias.empty() ? default_alias(path) : upper_ascii(alias);
  for (int i = 0; i < kAreas; ++i)
    if (areas_[i].in_use() && areas_[i].alias() == al)
      throw Fault("alias " + al + " already in use (work area " + std::to_string(i + 1) + ")");
  std::unique_ptr<DbfTable> t = DbfTable::open(path, mode, *clock_);
  if (!t) {
    neterr_ = true;
    return false;
  }
  neterr_ = false;
  a.attach(std::move(t), std::move(al));
  return true;
}

void WorkAreas::close() { current().detach(); }

void WorkAreas::close_all() {
  for (int i = 0; i < kAreas; ++i) areas_[i].detach();
  selected_ = 1;
}

int WorkAreas::area_holding(const std::string& path) const {
  const FileInfo info = file_info(resolve_path(path));
  if (info.kind == FileKind::Missing) return 0;
  // Files are compared by identity, not by path text, so another spelling of the path to the same
  // file still matches.
  const TableFile::Identity id = info.identity;
  for (int i = 0; i < kAreas; ++i)
    if (areas_[i].in_use() && areas_[i].table_->identity() == id) return i + 1;
  return 0;
}

bool WorkAreas::append_blank() {
  neterr_ = !current().table().append_blank();
  // The append does not go through position(), so the flags are cleared here; a refused append
  // leaves them as they were.
  if (!neterr_) current().eof_ = current().bof_ = false;
  return !neterr_;
}

// --- names -------------------------------------------------------------------------------

std::string table_file_name(std::string_view name) {
  std::string n(name);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  while (!n.empty() && n.front() == ' ') n.erase(0, 1);
  const auto slash = n.find_last_of("/:");
  const std::string leaf = slash == std::string::npos ? n : n.substr(slash + 1);
  // Only the last part is searched for a dot, so "DATA.OLD/CUST" becomes "DATA.OLD/CUST.DBF",
  // while "CUST.OLD" is kept.
  if (leaf.find('.') == std::string::npos) n += ".DBF";
  return n;
}

std::string default_alias(std::string_view path) {
  std::string_view leaf = path;
  if (const auto slash = leaf.find_last_of("/:"); slash != std::string_view::npos)
    leaf.remove_prefix(slash + 1);
  // Only the last extension is dropped: "data/cust.old.dbf" gives "CUST.OLD".
  if (const auto dot = leaf.rfind('.'); dot != std::string_view::npos) leaf = leaf.substr(0, dot);
  return upper_ascii(leaf);
}

}  // namespace qv
