// table_open.cpp: opening a table with its memo file.
#include "table_open.h"

#include "fault.h"
#include "notice_box.h"
#include "table_files.h"

namespace qv {

bool use_table(Program& p, const std::string& name) {
  // A refused open leaves here, before the area's table is touched.
  if (!p.areas.use(name, OpenMode::Shared)) return false;
  DbfTable& table = p.area().table();
  if (!table.read_only_reason().empty())
    reason_notice(p, table.path() + ": opened read-only: " + table.read_only_reason());
  // The memo file matters only when the header lists memo fields; an empty memo_path then means
  // that none was opened with the table.
  if (!table.header().has_memo_fields() || !table.memo_path().empty()) return true;
  // The message is put together before the close below, since `table` refers to the table of the
  // area being closed.
  const std::string text = table.path() + ": the memo file " +
                           memo_path_for(table.path(), table.header().memo_format()) +
                           " is missing";
  p.areas.close();
  throw Fault(FaultKind::NotFound, text);
}

}  // namespace qv
