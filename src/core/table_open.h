// table_open.h: the program's one way of opening a picked table into the selected work area.
//
// Invariants:
//  1. Tables are opened shared; another program's hold is the result false, no fault.
//  2. A table with memo fields opens only with its memo file: without it every memo of the
//     table would read as lost, so that is a Fault (the area left empty), reported as a
//     failed open like a damaged file.
//  3. A table that opens read-only (DbfTable::read_only_reason) says why in a box until a
//     key; it is read, browsed and copied from like any other.
#pragma once

#include <string>

#include "quorvel_program.h"

namespace qv {

// Opens `name` shared in the selected area; false when another program holds it.
bool use_table(Program& p, const std::string& name);

}  // namespace qv
