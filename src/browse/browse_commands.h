// browse_commands.h: the dispatcher of the browse and the commands of this folder: field
// editing in place and in the memo box, the status display.
//
// Invariants:
//  1. USERFUNC never runs a command on an idle call (mode 0..3), whatever the last key.
//  2. A Fault raised by a command shows the error line, waits for a key, ends the command,
//     puts the screen back as it was before the command and lets the browse go on
//     (BrowseResult::Redraw).
//  3. EDITREC writes only a changed value, only under the record's lock, and only the
//     edited field: the record is read again when it is locked, so another station's change
//     to another field survives. After Esc nothing is written.
#pragma once

#include <string>

#include "quorvel_program.h"

namespace qv {

BrowseResult USERFUNC(Program& p, int MODE, int FLD_PTR);
// True when the edit moved the record in the index order (its key changed).
bool EDITREC(Program& p, const std::string& EDITFIELD);

// The field edit just written into the current record, for U: `before` is what the field
// held, and what it holds now is read back from the record.
void journal_edit(Program& p, const std::string& name, const Value& before);

// F9: asks a condition (the locate's entry and checks) and sets it as the current area's
// filter; an empty one clears it, Esc leaves it as it was.
void FILTERREC(Program& p);
// "/": looks for a text in the character and memo fields of the records after the current
// one, in the browse's order, ignoring case, round to the first record once.
void FINDREC(Program& p);
// S: orders the browse by the field under the highlight (SORTED ON), descending when it was
// already ordered upwards by it; a memo field is refused.
void SORTCOL(Program& p, const std::string& EDITFIELD);
// U: takes back the newest change of the session to the current table (undo_journal.h),
// under the record's lock and only when the record still holds what the change left.
void UNDOREC(Program& p);

// Row 24 from column 48: record number, "/", record count, "DELETED" or blanks.
void status_display(Program& p);
// The memo box over the browse: read and edit the memo field `name` of the current record.
void edit_memo(Program& p, const std::string& name);
// Adds the functions of the command folders that expressions may call by name (NUMRECS,
// DATENTX) to the program's registry.
void register_command_functions(Program& p);

}  // namespace qv
