// undorec.cpp: UNDOREC (U), the newest change of the session to the current table taken
// back (undo_journal.h).
//
// Steps:
//   1. The newest step of the current table; none: kNoUndoBox.
//   2. The browse goes to the step's record, and write_record_under_lock puts back the
//      values the fields held before and the deleted mark, under the record lock, when the
//      record still holds what the change left.
//   3. Written: the step goes, so the next U goes one change further back. Changed by
//      another station since: the box (kUndoChangedLines) shows what the field holds now,
//      nothing is written and the step goes too (it can no longer be taken back). Lock
//      refused: the lock-failure box, and the step stays for another try.
// Invariants:
//  1. Nothing is written without the record lock, and nothing over another station's change.
//  2. Taking back an added record marks it deleted (its values are those it had before, a
//     blank record's for a new one); it stays in the file until a pack, like any deleted one.
#include "browse_commands.h"
#include "browse_texts.h"
#include "notice_box.h"
#include "record_lock.h"

namespace qv {

using namespace browse_texts;

void UNDOREC(Program& p) {
  ProcFrame frame(p, "UNDOREC");
  SessionState& S = p.S;
  WorkArea& area = p.area();
  const std::string path = area.table().path();
  const UndoStep* newest = S.undo.last(path);
  if (!newest) {
    show_notice(p, {.frame = S.SINGLEBOX,
                    .box = kNoUndoBox,
                    .lines = kNoUndoLines,
                    .seconds = 10,
                    .bell = true,
                    .then_colour = S.WHITEBLUE});
    return;
  }
  const UndoStep step = *newest;
  frame.at();
  area.go_to(step.recno);
  std::vector<FieldWrite> writes;
  for (const UndoField& f : step.fields) writes.push_back({f.name, f.before, f.after});
  std::optional<MarkWrite> mark;
  if (step.changes_mark()) mark = MarkWrite{step.deleted_before, step.deleted_after};
  frame.at();
  const LockedWrite done = write_record_under_lock(p, writes, mark, kUndoChangedLines);
  if (done != LockedWrite::Refused) S.undo.drop_last(path);
  if (done == LockedWrite::Written) {
    p.colour(S.WHITEBLUE);
    p.say(kLockedMark.row, kLockedMark.col, std::string(kLockedMark.text.size(), ' '));
  }
}

}  // namespace qv
