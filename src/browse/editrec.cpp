// editrec.cpp: EDITREC, the in-place edit of the highlighted field.
//
// Steps of an edit:
//   1. NEWVALUE := the field's value; an entry field over the highlighted cell (where the
//      browse left the cursor), no picture; read it.
//   2. Esc, or a value equal to the one read: nothing is written, nothing is locked.
//   3. Otherwise LOCKED(): on success "LOCKED" shows at row 24, column 60 while the field
//      alone is written into the record as it is now (the lock read it again), then the
//      lock is released and the indicator removed. On failure the lock-failure box waits
//      for a key and the value typed is dropped.
//   4. The right-arrow key goes into the keyboard buffer after an ended entry (not after a
//      refused lock), so the highlight moves one column on.
// Invariants:
//  1. The record lock is never left held when EDITREC returns or a fault leaves it.
//  2. At the end of file (an empty table) Enter does nothing: there is no record to write.
#include "browse_commands.h"
#include "keys.h"
#include "record_lock.h"
#include "screen_functions.h"

namespace qv {

void EDITREC(Program& p, const std::string& EDITFIELD) {
  ProcFrame frame(p, "EDITREC");
  SessionState& S = p.S;
  // An empty table (or the end of file) has no record to edit: nothing to enter, nothing
  // to lock.
  if (p.area().eof()) return;
  frame.at();
  const Value stored = p.area().field(EDITFIELD);
  if (stored.is_memo()) {
    edit_memo(p, EDITFIELD);
    return;
  }
  Value NEWVALUE = stored;
  CURSOR(p.console, "STD");
  p.controls.fields().add(p.console.cursor_row(), p.console.cursor_col(), "NEWVALUE", &NEWVALUE);
  const int key = p.controls.read({"EDITREC", 0, "NEWVALUE"});
  if (key != K_ESC && !(NEWVALUE == stored)) {
    if (!write_under_lock(p, EDITFIELD, NEWVALUE)) return;
    p.colour(S.WHITEBLUE);
    p.say(24, 60, "      ");
  }
  p.console.push_keys({K_RIGHT});
  CURSOR(p.console, "OFF");
}

}  // namespace qv
