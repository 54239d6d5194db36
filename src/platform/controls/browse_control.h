// browse_control.h: the record browse control (DBEDIT): one record a row, one column per
// expression, a highlighted cell, and a user function called when idle and for other keys.
//
// Window layout (rows from the window's top):
//
//   | Row                         | Shows                                              |
//   |-----------------------------|----------------------------------------------------|
//   | top                         | the headings, with the column separator between     |
//   | top + 1 (with a heading sep) | the heading separator across the window            |
//   | next rows up to the footing  | one record a row: the data rows                    |
//   | bottom (with a footing sep)  | the footing separator across the window            |
//
// With the window 3..22 and both separators that makes 17 data rows, 5..21. Cells show each
// value in its default form (a memo as "Memo") or through the column's display picture;
// numbers are right-aligned in their column, everything else left-aligned. A column is as
// wide as the wider of its heading and its value on the record current at the start.
//
// Keys handled by the control itself (never passed on): Up, Down, PgUp, PgDn (a page is the
// number of data rows), Ctrl-PgUp (first record), Ctrl-PgDn (last record), Left, Right,
// Home, End, Ctrl-Left, Ctrl-Right, Ctrl-Home, Ctrl-End (see browse_layout.h). F1 runs its
// binding inside the key wait.
//
// The user function gets (mode, column), column 1-based:
//   mode 0 idle, 1 a move above the first record was tried, 2 a move below the last record
//   was tried, 3 the table has no records -- when no key is waiting after a key was handled
//   or the rows were redrawn, and once at the start; mode 4 for every other key (the key is
//   the console's last key).
// Its result: 0 ends the browse; 1 goes on (the current record's row is read again when it
// is among the rows shown, else all rows are read again around it); 2 reads and redraws all
// rows around the current record. Before each call the cursor stands on the first character
// of the highlighted cell.
//
// Invariants:
//  1. The control reads only the records it shows: it moves by skips from the current record
//     in the area's order (an index when one is set) and never counts or scans the table, so
//     a page costs the same on ten records as on millions.
//  2. Every move starts from the area's current record as the table is now, not from rows
//     remembered: records that another station appended, changed or deleted under the
//     browse show up at the next move or redraw. When a move finds a row other than the one
//     shown there, the rows are read again around the current record.
//  3. The column expressions are compiled once per run, against the current work area.
//  4. When the browse returns, the area's current record is the highlighted one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console.h"
#include "expr_context.h"
#include "function_registry.h"
#include "work_areas.h"

namespace qv {

struct BrowseSetup {
  int top = 0, left = 0, bottom = 24, right = 79;
  // Expression texts, one per column; the columns end at the first empty text, so a list
  // with empty elements after the chosen names shows only those.
  std::vector<std::string> columns;
  std::vector<std::string> pictures;  // display pictures per column; missing or "": none
  std::vector<std::string> headings;  // empty: the column texts
  std::string heading_separator;  // "": no heading separator row
  std::string column_separator = " ";
  std::string footing_separator;  // "": no footing separator row
};

enum BrowseMode {
  kBrowseIdle = 0,
  kBrowseTop = 1,
  kBrowseBottom = 2,
  kBrowseEmpty = 3,
  kBrowseKey = 4
};
// The user function's answer (above): 0, 1 and 2 by name.
enum class BrowseResult { End = 0, Continue = 1, Redraw = 2 };

using BrowseUserFunction = std::function<BrowseResult(int mode, int column)>;

// What the column expressions are compiled against.
struct ExpressionEnv {
  DataContext* data = nullptr;
  VariableScope* variables = nullptr;
  const FunctionRegistry* functions = nullptr;
};

// Runs the browse on `area` (the current work area) until the user function returns 0.
void dbedit(Console& console, WorkArea& area, const ExpressionEnv& env, const BrowseSetup& setup,
            const BrowseUserFunction& user, const WaitContext& where = {});

// The text a browse cell shows for a value before padding to its column.
std::string browse_cell_text(const Value& value, const std::string& picture);
// The width of a column over `value` (the record current at the start of the run) under
// `heading`: the wider of the two texts, at least 1.
int browse_column_width(const Value& value, const std::string& picture, const std::string& heading);

}  // namespace qv
