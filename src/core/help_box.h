// help_box.h: HELP, the box of the browse commands, and CURSORHELP, the box of the movement
// keys. F1 is bound to HELP in every wait state that honours key bindings; in an entry of a
// condition (CONDSTRING, LOCSTRING) or an index key (INDEXKEY) it shows CONDHELP's box.
//
// Invariants:
//  1. Both put back exactly what they covered and leave YELLOWRED current; the caller sets
//     its own colour again.
//  2. Their waits do not honour key bindings, so F1 in the help box closes it.
#pragma once

#include <string>

#include "quorvel_program.h"

namespace qv {

void HELP(Program& p, const std::string& CALLPRG, int LINENUM, const std::string& INPUTVAR);
void CURSORHELP(Program& p);

}  // namespace qv
