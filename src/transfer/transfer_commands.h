// transfer_commands.h: the transfer commands of the browse.
//
//   | Key | Procedure |
//   |-----|-----------|
//   | F4  | COPYREC   |
#pragma once

#include "quorvel_program.h"

namespace qv {

void COPYREC(Program& p);

}  // namespace qv
