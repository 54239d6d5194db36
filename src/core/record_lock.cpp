// record_lock.cpp: LOCKED and the write of one field under the record lock.
#include "record_lock.h"

#include "notice_box.h"
#include "screen_functions.h"

namespace qv {

namespace {

void lock_failure_box(Program& p) {
  static constexpr PlacedText kLines[] = {{11, 27, "RECORD LOCKED BY ANOTHER."},
                                          {12, 27, "TRY AGAIN LATER."},
                                          {13, 27, "<RETURN> TO CONTINUE"}};
  show_notice(p, {.frame = p.S.SINGLEBOX,
                  .top = 10,
                  .left = 25,
                  .bottom = 14,
                  .right = 55,
                  .lines = kLines,
                  .bell = true,
                  .then_colour = p.S.WHITEBLUE});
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
  LockRelease hold(p.area());
  p.colour(S.YELLOWBLUE);
  p.say(24, 60, "LOCKED");
  p.colour(S.WHITEBLUE);
  p.console.refresh();
  frame.at();
  p.area().replace(name, value);
  return true;
}

}  // namespace qv
