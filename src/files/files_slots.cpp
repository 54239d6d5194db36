// files_slots.cpp: the procedures of this folder not written yet. Each does nothing, so the
// browse goes on with the result the dispatcher gives for its key; each goes from here when
// its procedure is written.
#include "files_commands.h"

namespace qv {

void REARRANGE(Program&, ValueArray&) {}

}  // namespace qv
