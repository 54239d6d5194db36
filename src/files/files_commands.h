// files_commands.h: the file and view commands of the browse.
//
//   | Key            | Procedure  |
//   |----------------|------------|
//   | F8             | FILEMENU   |
//   | W, w           | SWITCH     |
//   | F5             | REARRANGE  |
//   | G, g           | GOTOREC    |
//   | Tab, Shift-Tab | TAB_KEY    |
#pragma once

#include "quorvel_program.h"
#include "value_array.h"

namespace qv {

void FILEMENU(Program& p, DispatchVars& d);
void SWITCH(Program& p);
void REARRANGE(Program& p, ValueArray& COLHEAD);
void GOTOREC(Program& p);
void TAB_KEY(Program& p, int& FLD_PTR, int& KEYSTROKE);

}  // namespace qv
