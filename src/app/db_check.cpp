// db_check.cpp: quorvel-db check FILE [INDEX.NTX] — the table, and an index against it.
//
// Exit status 0 and one line per file when everything is sound; otherwise status 1 and a
// message on standard error that names the first problem (table_check.h lists the checks).
// What a writer cut short left is put right first, as every open does, with one line for
// each: a pack past its commit point is finished, a header count that an append cut short
// left behind its whole records is taken up to them, and an index change whose writer died
// before its table write is taken back out of the index.
#include <cstdio>

#include "db_commands.h"
#include "dbf_table.h"
#include "fault.h"
#include "index_order.h"
#include "progress_line.h"
#include "table_check.h"
#include "table_files.h"
#include "table_pack.h"
#include "work_areas.h"

namespace qv {

namespace {

// An append whose writer died between its record write and its header write: the count
// taken up to the records the file holds. A table that does not open is left for the check
// to report.
void settle_cut_append(const std::string& path) {
  std::uint32_t count = 0;
  try {
    auto table = DbfTable::open(path, OpenMode::Shared);
    if (!table || table->settle_count() == 0) return;
    count = table->record_count();
  } catch (const Fault&) { return; }
  std::printf("%s: an append cut short before its header write is finished (%u records)\n",
              path.c_str(), count);
}

}  // namespace

int db_check(const ParsedLine& line) {
  const std::vector<std::string>& args = line.arguments();
  const std::string path = resolve_path(table_file_name(args[0]));
  // A pack cut short leaves its new files beside the old: put in place, they are no damage
  // to report.
  const bool cut_pack = rewrite_committed(path);
  if (!recover_interrupted_rewrite(path)) return db_fail(path + ": in use by another program");
  if (cut_pack)
    std::printf("%s: the pack cut short past its commit point is finished\n", path.c_str());
  settle_cut_append(path);
  ProgressLine progress("check " + path);
  const std::string table_problem = check_table(path, progress.callback());
  progress.finish();
  if (!table_problem.empty()) return db_fail(table_problem);
  auto table = DbfTable::open(path, OpenMode::Shared);
  if (!table) return db_fail(path + ": in use by another program");
  const std::string index = args.size() == 2 ? resolve_path(index_file_name(args[1])) : "";
  if (!index.empty())
    if (const std::uint32_t recno = put_back_unfinished_change(*table, index, nullptr))
      std::printf(
          "%s: the change of record %u whose writer stopped before the table write is "
          "taken back out of the index\n",
          index.c_str(), recno);
  std::printf("%s: %u records, sound\n", path.c_str(), table->record_count());
  if (!table->read_only_reason().empty())
    std::printf("%s: read-only: %s\n", path.c_str(), table->read_only_reason().c_str());
  if (!index.empty()) {
    ProgressLine index_progress("check " + index);
    const std::string problem = check_index(*table, index, nullptr, index_progress.callback());
    index_progress.finish();
    if (!problem.empty()) return db_fail(problem);
    std::printf("%s: every record once, with the key it gives now\n", index.c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : db_fail("cannot write standard output");
}

}  // namespace qv
