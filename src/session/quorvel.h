// quorvel.h: the main procedure and its steps.
//
// QUORVEL shows the title screen once and then runs passes until the user leaves from the
// file selection, no picked file could be opened, or a fault outside a command ends the
// program. Each pass: reset, settings, colour scheme and frame texts, start-up frame,
// session state, file selection, opening, session loop.
// Invariants:
//  1. Every pass starts from a released session state and closed work areas.
//  2. QUORVEL returns on every way out; its result is the exit status (0 for a normal end)
//     and, for an end by fault, `end_message` holds the error line.
#pragma once

#include <string>

#include "quorvel_program.h"

namespace qv {

int QUORVEL(Program& p, std::string* end_message = nullptr);

// Steps of a pass, in src/session.
void title_screen(Program& p);
void start_pass(Program& p);
// The directory scan and the file-selection screen; false when the user leaves.
bool choose_files(Program& p);
// Opens the picked files into work areas 1..5, asking for an index for each.
void open_picked_files(Program& p);
// The browse session loop; returns when the session ends.
void run_session(Program& p);

}  // namespace qv
