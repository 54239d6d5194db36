// index_set.cpp: several indexes of one table kept current together (index_set.h).
#include "index_set.h"

#include <utility>

#include "fault.h"
#include "index_key_form.h"
#include "os_files.h"
#include "table_files.h"

namespace qv {

IndexSet::IndexSet(std::vector<std::unique_ptr<IndexOrder>> indexes)
    : indexes_(std::move(indexes)) {
  // The navigation methods use indexes_[0] without a check, so an empty set is refused here.
  if (indexes_.empty()) throw Fault("an index set needs an index");
}

// The first index alone sets the order in which records are visited; the others are only kept
// current.
std::uint32_t IndexSet::first(DbfTable& table) { return indexes_[0]->first(table); }
std::uint32_t IndexSet::last(DbfTable& table) { return indexes_[0]->last(table); }
std::uint32_t IndexSet::next(DbfTable& table, std::uint32_t recno) {
  return indexes_[0]->next(table, recno);
}
std::uint32_t IndexSet::previous(DbfTable& table, std::uint32_t recno) {
  return indexes_[0]->previous(table, recno);
}

void IndexSet::on_table_event(DbfTable& table, TableEvent event) {
  for (auto& index : indexes_) index->on_table_event(table, event);
}

// Every index is told, not just the leading one, because a changed field may belong to the key of
// an index that does not set the order.
void IndexSet::before_write(DbfTable& table, TableEvent coming) {
  for (auto& index : indexes_) index->before_write(table, coming);
}

bool IndexSet::note_appending(DbfTable& table) {
  std::size_t noted = 0;
  try {
    for (; noted < indexes_.size(); ++noted) indexes_[noted]->note_appending(table);
  } catch (...) {
    // With three indexes and a throw from the third, noted is 2, so indexes 0 and 1 forget the
    // record and the fault goes on to the caller. The index that threw is not called again.
    for (std::size_t i = 0; i < noted; ++i) indexes_[i]->forget_appending(table.recno());
    throw;
  }
  return true;
}

void IndexSet::before_block_write(DbfTable& table, std::uint32_t first, std::uint32_t last) {
  for (auto& index : indexes_) index->before_block_write(table, first, last);
}

void IndexSet::appending_ended(DbfTable& table) noexcept {
  for (auto& index : indexes_) index->appending_ended(table);
}

void IndexSet::write_abandoned(DbfTable& table) {
  for (auto& index : indexes_) index->write_abandoned(table);
}

std::vector<std::string> IndexSet::rewritten_files() {
  std::vector<std::string> files;
  for (auto& index : indexes_) files.push_back(index->path());
  return files;
}

void IndexSet::write_rewritten(DbfTable& table) {
  for (auto& index : indexes_) index->write_rewritten(table);
}

void IndexSet::withdraw_appended(DbfTable& table, std::uint32_t first, std::uint32_t last) {
  for (auto& index : indexes_) index->withdraw_appended(table, first, last);
}

void open_indexes(WorkArea& area, const std::vector<std::string>& names,
                  const FunctionRegistry* functions) {
  DbfTable& table = area.table();
  // The order is cleared before any name is looked up, so a fault on a later name leaves the area
  // without an order, not with the former one.
  area.set_order(nullptr);
  std::vector<std::unique_ptr<IndexOrder>> indexes;
  std::vector<TableFile::Identity> seen;
  for (const std::string& name : names) {
    const std::string path = resolve_path(index_file_name(name));
    const FileInfo info = file_info(path);
    if (info.kind == FileKind::Missing) throw Fault(FaultKind::NotFound, "open error " + name);
    const TableFile::Identity id = info.identity;
    bool again = false;
    // Files are compared by identity, not by name, so two spellings of one file open it once, at
    // its first place in the list.
    for (const auto& s : seen) again = again || s == id;
    if (again) continue;
    seen.push_back(id);
    indexes.push_back(std::make_unique<IndexOrder>(table, path, functions));
    refuse_foreign_keys(indexes.back()->index(), indexes.back()->key_type());
  }
  // A single index needs no set around it. An empty list leaves the order cleared above, as
  // IndexSet would fault on it.
  if (indexes.size() == 1)
    area.set_order(std::move(indexes[0]));
  else if (!indexes.empty())
    area.set_order(std::make_unique<IndexSet>(std::move(indexes)));
  area.go_top();
}

}  // namespace qv
