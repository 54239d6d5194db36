// browse_view.h: one browse run over the current work area in the browse window of the
// session screen, and the index text below it. The run calls the program's dispatcher
// (Program::dispatch) for every key, so a command can run a browse of its own (a nested
// view) without knowing the dispatcher.
//
// The browse window is rows 3..22, columns 1..79: headings on row 3, the separator on 4, the
// records on 5..21, the bottom edge on 22. The index text (screen_texts.h) is YELLOWBLUE and
// shows 30 characters of the key, the rearranged view's all of it.
// Invariants:
//  1. The run ends when the dispatcher answers 0; the dispatcher must be set before.
//  2. The columns are the leading texts of the list: it ends at its first element that is
//     not a text.
#pragma once

#include <string>
#include <vector>

#include "quorvel_program.h"
#include "value_array.h"

namespace qv {

// One browse run on the current work area over `columns` (field names).
void browse_run(Program& p, const ValueArray& columns);
// The leading texts of a list of field names.
std::vector<std::string> column_texts(const ValueArray& list);
// Row 23 from column 20: "INDEXED ON: " and the key (30 characters of it, the whole key in
// the rearranged view), "SORTED ON: " and the field while the browse's own sort orders the
// area, or "NO ACTIVE INDEX"; "FILTER" at column 63 while a filter is set; in YELLOWBLUE.
void draw_index_text(Program& p);

}  // namespace qv
