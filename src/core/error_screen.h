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
//  1. The line is drawn from row 0 in the current colour, each row cleared first; a line
//     longer than the row goes on in the rows below (broken at blanks), so nothing is cut.
//  2. Each function consumes the recorded fault place, so the next fault records its own.
//  3. When the program goes on after the line (a key after a failed command, the answer to
//     the retry question), the screen is put back as it was before the line.
#pragma once

#include <string>

#include "fault.h"
#include "quorvel_program.h"

namespace qv {

std::string error_line(const FaultPlace& where, const std::string& message);

// Draws the line, waits for a key (no limit) and puts the screen back. Used when a command
// failed: the caller then ends the command.
void show_fault_and_wait(Program& p, const Fault& fault);
// Draws the line, waits for a key and ends the program (throws ProgramEnd).
[[noreturn]] void end_on_fault(Program& p, const Fault& fault);
// A failed open, caught inside the procedure at `where`: the line with "Retry? (Y/N)" at
// its end; true for Y, false for N (other keys wait), the screen put back either way.
bool ask_retry(Program& p, const Fault& fault, const FaultPlace& where);

}  // namespace qv
