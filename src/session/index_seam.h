// index_seam.h: the index calls of the program, in one place.
//
// The work areas navigate through a RecordOrder (work_areas.h); these functions put an .NTX
// index behind that seam for one area. The order walks the index and keeps it current
// through the table's change hook: an edited key moves its entry, an appended record gets
// one, pack and zap rebuild the file.
// Invariants:
//  1. An area has at most one open index; opening one closes the one before.
//  2. The key of a record is its key expression evaluated on that record, never on the
//     current record of another area: the expression is compiled against the area's own
//     table.
//  3. A change that finds the index busy (another station changing it) is tried again for
//     a short while, then it is the Fault "index busy"; the table write itself is not
//     undone, and the error line tells the user.
#pragma once

#include <string>

#include "function_registry.h"
#include "work_areas.h"

namespace qv {

// Closes the area's index, opens `name` (resolved like a table name, ".NTX" when the name
// has no extension) and goes to the first record in index order. A missing or damaged file
// is a Fault.
void open_index(WorkArea& area, const std::string& name,
                const FunctionRegistry* functions = nullptr);
void close_indexes(WorkArea& area);
// The key expression of the area's index, "" when it has none.
std::string index_key(const WorkArea& area);

}  // namespace qv
