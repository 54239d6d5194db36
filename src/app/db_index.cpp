// db_index.cpp: quorvel-db index FILE KEYEXPR OUT.NTX — builds an index over every record.
//
// The table is opened shared and read under its file lock; OUT (".NTX" added when it has no
// extension) is replaced unless another program has it open.
#include <cstdio>

#include "db_commands.h"
#include "index_order.h"
#include "progress_line.h"
#include "table_files.h"
#include "work_areas.h"

namespace qv {

int db_index(const ParsedLine& line) {
  const std::vector<std::string>& args = line.arguments();
  WorkAreas areas;
  const std::string path = resolve_path(table_file_name(args[0]));
  if (!areas.use(path, OpenMode::Shared)) return db_fail(path + ": in use by another program");
  ProgressLine progress("index " + path);
  const std::uint64_t keys =
      build_index(areas.current(), args[1], args[2], nullptr, progress.callback());
  progress.finish();
  const IndexOrder* order = index_order(areas.current());
  std::printf("%s: %llu keys on %s\n", order->path().c_str(), static_cast<unsigned long long>(keys),
              order->expression().c_str());
  return std::fflush(stdout) == 0 ? 0 : db_fail("cannot write standard output");
}

}  // namespace qv
