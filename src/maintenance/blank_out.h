// blank_out.h: blanking out the current record: its character fields become blanks, its
// numbers 0 and its dates empty; logical and memo fields keep their values.
//
// Invariants:
//  1. The caller holds the record's lock (a shared table refuses the writes otherwise).
//  2. Every field write passes the table's change hook, so an open index moves the record to
//     the place of its blanked key at once.
#pragma once

#include "quorvel_program.h"

namespace qv {

void blank_out_record(Program& p);

}  // namespace qv
