// pack_zap.h: the current file opened for exclusive use for a pack or a zap, and for shared
// use again afterwards.
//
// Invariants:
//  1. Exclusive use lasts only for the pack or the zap: the file is open for shared use with
//     its index (the first record current) when these return, whatever the outcome.
//  2. A pack or zap refused because another station has the file open changes nothing.
//  3. The index is open while the file is packed or zapped, so it is rebuilt with the file.
#pragma once

#include <functional>

#include "quorvel_program.h"

namespace qv {

// Opens the current file (its slot's FILE_PICK) again in its work area with its index, for
// exclusive use; false when another station has it open (the file is then open for shared
// use again). Both reopens drop the file's locate condition, compiled on the table closed.
bool reopen_exclusive(Program& p);
// Opens it again for shared use with its index; a Fault when another program took the file
// for its own use meanwhile and keeps it.
void reopen_shared(Program& p);

// Zaps the current file; `before` runs first, under exclusive use (the backup copies).
// False when exclusive use was refused.
bool zap_file(Program& p, const std::function<void()>& before);
void zap_refused_message(Program& p);

// The pack question and, on "Yes", the pack. True when the file was packed.
bool offer_pack(Program& p);

}  // namespace qv
