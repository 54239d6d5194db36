// files_commands.h: the file and view commands of the browse: the database file menu with
// its index items (F8), switching the current file (W), the rearranged view (F5), going to
// a record (G) and shifting the table by a screenful (Tab, Shift-Tab).
//
//   | Key            | Procedure  | File              |
//   |----------------|------------|-------------------|
//   | F8             | FILEMENU   | filemenu.cpp, file_open.cpp, file_close.cpp, index_use.cpp, index_create.cpp |
//   | W, w           | SWITCH     | switch_file.cpp   |
//   | F5             | REARRANGE  | rearrange.cpp     |
//   | G, g           | GOTOREC    | gotorec.cpp       |
//   | Tab, Shift-Tab | TAB_KEY    | tab_key.cpp       |
//
// Invariants:
//  1. Every dialog puts the screen back as it found it on every way out, except SWITCH after
//     a switch (the browse of the new file is drawn afresh) and GOTOREC (the browse's repaint
//     covers its box).
//  2. FILEMENU makes another file current (CURRENTFIL) only by closing the current one.
//  3. An index name is in exactly one place: INDEX_PICK of the area that uses it, or the free
//     list INDEXES (a name the list had no room for is dropped from it, never duplicated).
//  4. REARRANGE leaves VIEWENDKEY at the key that ended its browse (0 when none ran): Esc
//     goes back to the full browse with LEAVE false; any other key means that the full
//     browse must end too, so the session sets it up again or ends (LEAVE).
#pragma once

#include "quorvel_program.h"
#include "value_array.h"

namespace qv {

void FILEMENU(Program& p, DispatchVars& d);
void SWITCH(Program& p);
void REARRANGE(Program& p, ValueArray& OLDFIELDS);
void GOTOREC(Program& p);
void TAB_KEY(Program& p, int& C_FIELD, int& KEY_PRESS);

}  // namespace qv
