// error_screen.h: the error line of the table engine's faults, at screen row 0.
//
//   | Part            | Text                                        |
//   |-----------------|---------------------------------------------|
//   | procedure       | "Proc " and the procedure's name            |
//   | line            | " line " and the line of the failing call   |
//   | message         | " " and the fault's message                 |
//   | retry (opens)   | "  Retry? (Y/N)"                            |
//
// Invariants:
//  1. The line is drawn over row 0 alone (cleared first), in the current colour, cut at
//     column 79.
//  2. Each function consumes the recorded fault place, so the next fault records its own.
#pragma once

#include <string>

#include "fault.h"
#include "quorvel_program.h"

namespace qv {

std::string error_line(const FaultPlace& where, const std::string& message);

// Draws the line and waits for a key (no limit). Used when a command failed: the caller
// then ends the command and puts the screen back.
void show_fault_and_wait(Program& p, const Fault& fault);
// Draws the line, waits for a key and ends the program (throws ProgramEnd).
[[noreturn]] void end_on_fault(Program& p, const Fault& fault);
// A failed open, caught inside the procedure at `where`: the line with "Retry? (Y/N)"
// (the message cut so that the question shows); true for Y, false for N (other keys wait).
bool ask_retry(Program& p, const Fault& fault, const FaultPlace& where);

}  // namespace qv
