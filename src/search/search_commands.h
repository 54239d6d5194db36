// search_commands.h: the search commands of the browse.
//
//   | Key           | Procedure  |
//   |---------------|------------|
//   | F2, Shift-F2  | SEEKREC    |
//   | F3            | LOCATEREC  |
//   | C, c          | CONTINUE   |
#pragma once

#include "quorvel_program.h"

namespace qv {

void SEEKREC(Program& p, bool SOFT_SEEK);
void LOCATEREC(Program& p);
void CONTINUE(Program& p);

}  // namespace qv
