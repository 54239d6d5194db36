// record_lock.cpp: LOCKED and the write of one field under the record lock.
#include "record_lock.h"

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

}  // namespace qv
