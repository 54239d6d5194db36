// search_commands.h: the search commands of the browse: seek and soft seek on the active
// index (F2, Shift-F2), locate by a condition (F3) and continue (C, c), and DATENTX.
//
// Invariants:
//  1. SEEKREC asks for the value in the type of the index key's own values (a number for a
//     numeric key, a date in the browse's MM/DD/YY form for a date key, else a text), so that
//     what is typed is sought as the index stores it. Success is "not at end of file".
//  2. A seek or locate that finds nothing puts the record pointer back where it was and
//     leaves SEARCHED as it was; a success sets SEARCHED.
//  3. The locate condition of a file (FileSlot::locate of the session) is set only by
//     LOCATEREC: the typed text followed by " .AND.NUMRECS(14,35,true)", the typed text
//     compiled once, when the entry is checked (the counter is the locate's own,
//     locaterec.cpp). It is dropped with the table of its area. CONTINUE evaluates it, or
//     takes every record when there is none.
//  4. A locate or continue scan stops at Esc (records of the scan are looked at, nothing is
//     changed) and goes back to the record it started from, without a message.
#pragma once

#include <optional>
#include <string>

#include "expression.h"
#include "quorvel_program.h"

namespace qv {

void SEEKREC(Program& p, bool SOFT_SEEK);

// The condition entry of the locate box at kLocateEntry (254 characters through a 40-column
// window, typed in the table's code page, `start` offered first), asked again after the
// BADCOND box until the text passes NUMQUOTE and compiles to a logical on the current
// record (condition_questions.h). The box and its title are the caller's.
struct TypedCondition {
  enum class End { Esc, Blank, Typed } end = End::Esc;
  std::string text;  // as typed, blank-padded to 254 characters
  std::optional<Expression> compiled;  // Typed only
};
TypedCondition ask_typed_condition(Program& p, const std::string& procedure,
                                   const std::string& start = {});
void LOCATEREC(Program& p);
void CONTINUE(Program& p);

// Adds DATENTX to the program's function registry: DATENTX(date) is its YYMMDD text, cut
// from MM/DD/YY (six blanks for the empty date).
void register_search_functions(Program& p);

}  // namespace qv
