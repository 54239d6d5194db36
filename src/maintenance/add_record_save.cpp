// add_record_save.cpp: the save of a record of the add form, with its lock and its warning.
//
//   | Rows, columns   | The warning box (SINGLEBOX, YELLOWRED, after the bell)           |
//   |-----------------|------------------------------------------------------------------|
//   | 10..14, 18..61  | the box                                                          |
//   | 11, 20          | "CANNOT SAVE THE RECORD: ANOTHER STATION"                        |
//   | 12, 20          | "HOLDS THE LOCK THAT IT NEEDS."                                  |
//   | 13, 20          | "Try again? " with "Yes" at column 31 and "No " at column 36     |
#include "add_record_save.h"

#include "record_lock.h"
#include "screen_functions.h"

namespace qv {

namespace {

bool try_again(Program& p) {
  SessionState& S = p.S;
  const Value screen = SAVEBOX(p.console, 10, 18, 14, 61);
  p.console.bell();
  DRAWBOX(p.console, S.SINGLEBOX, 10, 18, 14, 61, S.YELLOWRED, true);
  p.say(11, 20, "CANNOT SAVE THE RECORD: ANOTHER STATION");
  p.say(12, 20, "HOLDS THE LOCK THAT IT NEEDS.");
  p.say(13, 20, "Try again? ");
  p.controls.menu().prompt(13, 31, "Yes");
  p.controls.menu().prompt(13, 36, "No ");
  const int AGAIN = p.controls.menu_to(1, {"APPENDREC", 0, "AGAIN"});
  RESTBOX(p.console, screen);
  p.colour(S.YELLOWBLUE);
  return AGAIN == 1;
}

// Locks the record that takes the new values: the leading deleted record while it is still
// deleted under the lock, else a new one. False when a lock was refused.
bool claim_record(Program& p) {
  WorkArea& a = p.area();
  a.go_top();
  if (!a.eof() && a.deleted()) {
    if (!LOCKED(p)) return false;
    if (a.deleted()) return true;  // the lock read it again: still free
    a.unlock();  // another station took it meanwhile
  }
  return p.areas.append_blank() && LOCKED(p);
}

}  // namespace

std::uint32_t save_new_record(Program& p, const std::vector<Value>& values) {
  ProcFrame frame(p, "APPENDREC");
  for (;;) {
    frame.at();
    if (claim_record(p)) break;
    if (!try_again(p)) return 0;
  }
  WorkArea& a = p.area();
  LockRelease release(a);
  const auto& fields = a.table().fields();
  frame.at();
  a.recall();
  for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i) {
    frame.at();
    a.replace(fields[i].name, values[i]);
  }
  return a.recno();
}

}  // namespace qv
