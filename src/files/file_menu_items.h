// file_menu_items.h: the items of the database file menu, each run once from FILEMENU, and
// the bookkeeping of the free index list that several items share.
//
// Invariants:
//  1. An item returns with the current work area selected; FILEMENU restores the screen.
//  2. The free list INDEXES keeps its names in one leading run (empty elements behind them);
//     it never grows: a name given back enters at the head and the last element drops off.
#pragma once

#include <cstdint>
#include <string>

#include "quorvel_program.h"

namespace qv {

void open_database_file(Program& p);  // item 1
void close_database_file(Program& p, DispatchVars& d);  // item 2
void create_database_notice(Program& p);  // item 3
void change_index(Program& p);  // item 4
void set_index_off(Program& p);  // item 5
void create_index(Program& p);  // item 6

// Puts `name` back at the head of INDEXES and sorts the names (AINS at 1, ASORT).
void give_back_index(SessionState& S, const std::string& name);
// The current area back on the index `name` (" ": none) and on record `recno`, after a
// change of its index that failed or was only a test.
void reopen_index(Program& p, const std::string& name, std::uint32_t recno);

}  // namespace qv
