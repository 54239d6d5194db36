// search_slots.cpp: the procedures of this folder not written yet. Each does nothing, so the
// browse goes on with the result the dispatcher gives for its key; each goes from here when
// its procedure is written.
#include "search_commands.h"

namespace qv {

void SEEKREC(Program&, bool) {}
void LOCATEREC(Program&) {}
void CONTINUE(Program&) {}

}  // namespace qv
