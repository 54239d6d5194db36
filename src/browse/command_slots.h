// command_slots.h: the commands that the dispatcher routes to the file, search, transfer and
// maintenance folders. Until each is built there, its slot here does nothing and the browse
// goes on with the result the dispatcher gives for that key.
//
//   | Key           | Slot       | Folder that fills it |
//   |---------------|------------|----------------------|
//   | Tab, Shift-Tab| TAB_KEY    | files                |
//   | F2, Shift-F2  | SEEKREC    | search               |
//   | F3            | LOCATEREC  | search               |
//   | C, c          | CONTINUE   | search               |
//   | F4            | COPYREC    | transfer             |
//   | F5            | REARRANGE  | files                |
//   | F6            | APPENDREC  | maintenance          |
//   | F7            | DELETREC   | maintenance          |
//   | F8            | FILEMENU   | files                |
//   | G, g          | GOTOREC    | files                |
//   | W, w          | SWITCH     | files                |
#pragma once

#include "quorvel_program.h"
#include "value_array.h"

namespace qv {

void TAB_KEY(Program& p, int& FLD_PTR, int& KEYSTROKE);
void SEEKREC(Program& p, bool SOFT_SEEK);
void LOCATEREC(Program& p);
void CONTINUE(Program& p);
void COPYREC(Program& p);
void REARRANGE(Program& p, ValueArray& COLHEAD);
void APPENDREC(Program& p, ValueArray& COLHEAD);
void DELETREC(Program& p, DispatchVars& d);
void FILEMENU(Program& p, DispatchVars& d);
void GOTOREC(Program& p);
void SWITCH(Program& p);

}  // namespace qv
