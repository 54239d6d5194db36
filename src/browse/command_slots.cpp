// command_slots.cpp: empty command slots; each is replaced by its folder's procedure.
#include "command_slots.h"

namespace qv {

void TAB_KEY(Program&, int&, int&) {}
void SEEKREC(Program&, bool) {}
void LOCATEREC(Program&) {}
void CONTINUE(Program&) {}
void COPYREC(Program&) {}
void REARRANGE(Program&, ValueArray&) {}
void APPENDREC(Program&, ValueArray&) {}
void DELETREC(Program&, DispatchVars&) {}
void FILEMENU(Program&, DispatchVars&) {}
void GOTOREC(Program&) {}
void SWITCH(Program&) {}

}  // namespace qv
