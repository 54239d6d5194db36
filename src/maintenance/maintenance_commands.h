// maintenance_commands.h: the maintenance commands of the browse.
//
//   | Key | Procedure |
//   |-----|-----------|
//   | F6  | APPENDREC |
//   | F7  | DELETREC  |
#pragma once

#include "quorvel_program.h"
#include "value_array.h"

namespace qv {

void APPENDREC(Program& p, ValueArray& COLHEAD);
void DELETREC(Program& p, DispatchVars& d);

}  // namespace qv
