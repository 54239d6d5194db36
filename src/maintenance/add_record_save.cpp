// add_record_save.cpp: the save of a record of the add form, with its lock and its warning.
#include "add_record_save.h"
#include "maintenance_texts.h"

#include <optional>

#include "record_lock.h"
#include "screen_functions.h"

namespace qv {

using namespace maintenance_texts;

namespace {

bool try_again(Program& p) {
  SessionState& S = p.S;
  const Box& box = kSaveLockBox;
  const Value screen = SAVEBOX(p.console, box.top, box.left, box.bottom, box.right);
  p.console.bell();
  p.draw_box(S.SINGLEBOX, box, S.YELLOWRED, true);
  p.say(kSaveLock1);
  p.say(kSaveLock2);
  p.say(kTryAgain);
  p.prompt(kTryAgainYes);
  p.prompt(kTryAgainNo);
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
  // Taken back (U), the record is deleted again: a deleted one reused gets the values it
  // held back, a new one keeps those typed, so a recall brings it back as it was added.
  const bool reused = a.deleted();
  std::optional<RecordImage> before;
  if (reused) before = record_image(a);
  const auto& fields = a.table().fields();
  frame.at();
  a.recall();
  for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i) {
    frame.at();
    a.replace(fields[i].name, values[i]);
  }
  a.table().sync();  // on the disk before the form takes it as saved
  const RecordImage after = record_image(a);
  if (!before) before = after;
  before->deleted = true;
  p.S.undo.add(step_between(a, *before, after));
  return a.recno();
}

}  // namespace qv
