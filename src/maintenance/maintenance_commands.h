// maintenance_commands.h: the record maintenance commands of the browse: F6 adds records
// through a paged entry form, F7 deletes, recalls or blanks out the records of a scope, with
// an optional backup file of the records deleted, then offers the pack (or zaps the file).
//
//   | Key | Procedure |
//   |-----|-----------|
//   | F6  | APPENDREC |
//   | F7  | DELETREC  |
// Invariants:
//  1. A record is changed only while this station holds its lock, and the lock is released as
//     soon as that record is done with, so other stations can edit it at once.
//  2. The current file is open for shared use with its index when a command returns, also
//     after a pack or a zap (which need it for exclusive use for their length).
//  3. Every count the commands report is a count of records actually changed.
#pragma once

#include "quorvel_program.h"
#include "value_array.h"

namespace qv {

// F6: the add form over the current file. COLHEAD is the browse's column list (the form takes
// its fields from the file itself).
void APPENDREC(Program& p, ValueArray& COLHEAD);
// F7: the delete and recall dialog; d.PACKED is true afterwards when the file was packed.
void DELETREC(Program& p, DispatchVars& d);

}  // namespace qv
