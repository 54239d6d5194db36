// editrec.cpp: EDITREC, the in-place edit of the highlighted field, and LOCKED.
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
#include "screen_functions.h"

namespace qv {

namespace {

// Releases the current area's lock however the write ends.
class LockHold {
 public:
  explicit LockHold(WorkArea& area) : area_(area) {}
  ~LockHold() { area_.unlock(); }
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;

 private:
  WorkArea& area_;
};

void lock_failure_box(Program& p) {
  SessionState& S = p.S;
  const Value EDITSCR = SAVEBOX(p.console, 10, 25, 14, 55);
  p.console.bell();
  DRAWBOX(p.console, S.SINGLEBOX, 10, 25, 14, 55, S.YELLOWRED, true);
  p.say(11, 27, "RECORD LOCKED BY ANOTHER.");
  p.say(12, 27, "TRY AGAIN LATER.");
  p.say(13, 27, "<RETURN> TO CONTINUE");
  p.colour(S.WHITEBLUE);
  p.console.inkey(0);
  RESTBOX(p.console, EDITSCR);
  CURSOR(p.console, "OFF");
}

}  // namespace

bool LOCKED(Program& p) { return p.area().lock_record(); }

bool write_under_lock(Program& p, const std::string& name, const Value& value) {
  ProcFrame frame(p, "EDITREC");
  SessionState& S = p.S;
  frame.at();
  if (!LOCKED(p)) {
    lock_failure_box(p);
    return false;
  }
  LockHold hold(p.area());
  p.colour(S.YELLOWBLUE);
  p.say(24, 60, "LOCKED");
  p.colour(S.WHITEBLUE);
  p.console.refresh();
  frame.at();
  p.area().replace(name, value);
  return true;
}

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
