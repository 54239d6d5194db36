// db_pack.cpp: quorvel-db pack FILE [--index INDEX.NTX ...] — remove deleted records, compact
// the memo file, and build the indexes given again.
//
// Pack moves records, so every index of the table is out of date afterwards unless it is
// built again: the indexes given are, from the new records before the pack's commit point,
// and put in place with the new table, so that a pack cut short leaves the table and them
// old or new together (one line each says so); the output reminds of the others.
#include <cstdio>
#include <memory>
#include <vector>

#include "db_commands.h"
#include "dbf_table.h"
#include "index_misfit.h"
#include "index_order.h"
#include "index_set.h"
#include "progress_line.h"
#include "table_files.h"
#include "work_areas.h"

namespace qv {

int db_pack(const ParsedLine& line) {
  const std::vector<std::string>& names = line.values("--index");
  const std::string path = resolve_path(table_file_name(line.arguments()[0]));
  auto t = DbfTable::open(path, OpenMode::Exclusive);
  if (!t) return db_fail(path + ": in use by another program; pack needs exclusive use");
  // An index of another table would be built again over this one: refused before anything
  // is written, with the reason the fit check gives (index_misfit.h).
  for (const std::string& name : names)
    if (const std::string why = index_misfit(*t, name, nullptr); !why.empty()) return db_fail(why);
  // The indexes given are built again from the new records and put in place with the table.
  std::vector<std::unique_ptr<IndexOrder>> orders;
  orders.reserve(names.size());
  for (const std::string& name : names)
    orders.push_back(
        std::make_unique<IndexOrder>(*t, resolve_path(index_file_name(name)), nullptr));
  std::unique_ptr<IndexSet> rebuilds;
  if (!orders.empty()) rebuilds = std::make_unique<IndexSet>(std::move(orders));
  t->set_observer(rebuilds.get());
  const std::uint32_t before = t->record_count();
  ProgressLine progress("pack " + path);
  t->pack_with_progress(progress.callback());
  progress.finish();
  const std::uint32_t after = t->record_count();
  t->set_observer(nullptr);
  t->close();
  std::printf("%s: %u records kept, %u removed\n", path.c_str(), after, before - after);
  if (rebuilds)
    for (const auto& order : rebuilds->indexes())
      std::printf("%s: built again\n", order->path().c_str());
  std::printf("%s\n", names.empty() ? "indexes of this table are now out of date: build them "
                                      "again (or name them with --index)"
                                    : "indexes of this table not named are now out of date");
  return std::fflush(stdout) == 0 ? 0 : db_fail("cannot write standard output");
}

}  // namespace qv
