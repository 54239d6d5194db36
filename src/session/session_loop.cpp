// session_loop.cpp: the browse session: one browse run after another on the current file
// until the dispatcher ends the session.
//
// The browse screen: the key line on row 1, the browse window in rows 3 to 22
// (browse_view.h), the file's name and the index line on row 23, the help key, the warning
// when the file system keeps the table's locks local (lock_reach.h; YELLOWRED) and the
// status display on row 24; the rest YELLOWBLUE.
// Invariants:
//  1. Every browse run starts in the full-fields view with Continue disabled.
//  2. The session ends only when LEAVE is true after a browse run.
#include <algorithm>

#include "browse_view.h"
#include "lock_reach.h"
#include "quorvel.h"
#include "session_texts.h"

namespace qv {

using namespace session_texts;

namespace {

void fill_columns(Program& p) {
  SessionState& S = p.S;
  const int n = std::max(1, p.current_file().NUMFIELDS);
  S.COLHEAD = ValueArray(n);
  S.FIELDLEN = ValueArray(n);
  const auto& fields = p.area().table().fields();
  for (int i = 0; i < n && i < static_cast<int>(fields.size()); ++i) {
    S.COLHEAD[i + 1] = Value::character(fields[static_cast<std::size_t>(i)].name);
    S.FIELDLEN[i + 1] = Value::number(fields[static_cast<std::size_t>(i)].width);
  }
}

void draw_browse_frame(Program& p) {
  SessionState& S = p.S;
  p.console.clear_screen();
  p.colour(S.YELLOWBLUE);
  p.say(kBrowseKeys);
  p.say(kBrowseFile.row, kBrowseFile.col,
        std::string(kBrowseFile.text) + p.current_file().FILE_PICK);
  draw_index_text(p);
  p.say(kBrowseRecord);
  p.say(kBrowseHelpKey);
  if (lock_reach_of(p.area().table().path()).local_only) {
    p.colour(S.YELLOWRED);
    p.say(kLocalLocks);
  }
  p.colour(S.WHITEBLUE);
}

void position_table(Program& p) {
  WorkArea& a = p.area();
  if (a.bof()) {
    while (!a.eof() && a.deleted()) a.skip(1);
  } else {
    a.go_to(p.current_file().POSITION);
  }
}

}  // namespace

void run_session(Program& p) {
  ProcFrame frame(p, "QUORVEL");
  SessionState& S = p.S;
  int first = 1;
  while (first < kSlots && S.slot_free(first)) ++first;
  p.areas.select(first);  // CURRENTFIL
  S.LEAVE = false;
  while (!S.LEAVE) {
    S.CURRENTVIE = 1;
    fill_columns(p);
    draw_browse_frame(p);
    frame.at();
    position_table(p);
    S.SEARCHED = false;
    frame.at();
    browse_run(p, S.COLHEAD);
  }
}

}  // namespace qv
