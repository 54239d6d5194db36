// add_record_save.h: writing one record of the add form into the current file, into the
// deleted record that leads the file's current order or into a new one appended.
//
// Invariants:
//  1. A deleted record is taken only when it is still deleted once this station holds its
//     lock (another station may have taken it meanwhile); otherwise a new record is appended.
//  2. Nothing is written without the record's lock, and the lock is released when the
//     record is written (or the write faults).
//  3. A refused lock (of the record, or the append lock) is never silent: the warning box
//     asks whether to try again; the values are dropped only when the user gives up.
//  4. The record is on the disk (the table synced) when its number is returned.
#pragma once

#include <cstdint>
#include <vector>

#include "quorvel_program.h"
#include "value.h"

namespace qv {

// Writes `values` (one per field of the current file, in field order) into a record of the
// current work area. Returns the record number written, or 0 when the user gave up.
std::uint32_t save_new_record(Program& p, const std::vector<Value>& values);

}  // namespace qv
