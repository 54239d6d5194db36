// transfer_commands.h: COPYREC, the F4 command: copy records of the current file to a new
// file, or append records from another file to it.
//
// Invariants:
//  1. Esc or a blank answer at any question before the records are touched abandons the
//     command: no file is created, replaced or opened for writing, no "Done".
//  2. A copy writes its new file beside the target under a temporary name and renames it
//     over the target only when every record is in it; a copy that fails or is stopped leaves
//     the old target (or no file) as it was. A file open in a work area, or held by another
//     program, is never the target.
//  3. An append scans only the records its source had when it began; a refused append lock
//     or Esc stops it, and the records appended before stay.
//  4. On every way out the current work area is the one that was current at F4 and the
//     spare area used for the other table is closed; after the common ending the record
//     pointer is back where it was at F4.
#pragma once

#include "quorvel_program.h"

namespace qv {

void COPYREC(Program& p);

}  // namespace qv
