// db_index.cpp: quorvel-db index FILE KEYEXPR OUT.NTX — builds an index over every record.
//
// The table is opened shared and read under its file lock; OUT (".NTX" added when it has no
// extension) is replaced unless another program has it open. KEYEXPR is UTF-8; its string
// literals are converted to the table's code page (table_code_page.h), a character the page
// cannot hold being an error naming the expression and the character.
#include <cstdio>

#include "code_page.h"
#include "code_page_text.h"

#include "db_commands.h"
#include "index_order.h"
#include "progress_line.h"
#include "table_code_page.h"
#include "table_files.h"
#include "work_areas.h"

namespace qv {

int db_index(const ParsedLine& line) {
  const std::vector<std::string>& args = line.arguments();
  WorkAreas areas;
  const std::string path = resolve_path(table_file_name(args[0]));
  if (!areas.use(path, OpenMode::Shared)) return db_fail(path + ": in use by another program");
  // The key expression is typed in UTF-8; the index holds it in the table's code page.
  const CodePage code_page(table_code_page(areas.current().table()));
  const std::string key = in_code_page(code_page, args[1], args[1]);
  ProgressLine progress("index " + path);
  const std::uint64_t keys =
      build_index(areas.current(), key, args[2], nullptr, progress.callback());
  progress.finish();
  const IndexOrder* order = index_order(areas.current());
  std::printf("%s: %llu keys on %s\n", order->path().c_str(), static_cast<unsigned long long>(keys),
              code_page.to_utf8(order->expression()).c_str());
  return std::fflush(stdout) == 0 ? 0 : db_fail("cannot write standard output");
}

}  // namespace qv
