// db_pack.cpp: quorvel-db pack FILE — remove deleted records and compact the memo file.
#include <cstdio>

#include "db_commands.h"
#include "dbf_table.h"
#include "progress_line.h"
#include "table_files.h"
#include "work_areas.h"

namespace qv {

int db_pack(const DbArgs& args) {
  if (args.size() != 1) return db_fail("usage: quorvel-db pack FILE", 2);
  const std::string path = resolve_path(table_file_name(args[0]));
  auto t = DbfTable::open(path, OpenMode::Exclusive);
  if (!t) return db_fail(path + ": in use by another program; pack needs exclusive use");
  const std::uint32_t before = t->record_count();
  ProgressLine progress("pack " + path);
  t->pack_with_progress(progress.callback());
  progress.finish();
  const std::uint32_t after = t->record_count();
  t->close();
  std::printf("%s: %u records kept, %u removed\n", path.c_str(), after, before - after);
  return 0;
}

}  // namespace qv
