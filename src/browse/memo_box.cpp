// memo_box.cpp: the memo field under the highlight edited in the memo box (memo_text_box.h)
// and written back under the record lock like any field.
// Invariants:
//  1. Nothing is written unless the text changed and the user saved it.
#include "browse_commands.h"
#include "memo_text_box.h"
#include "record_lock.h"
#include "screen_functions.h"

namespace qv {

void edit_memo(Program& p, const std::string& name) {
  ProcFrame frame(p, "EDITREC");
  SessionState& S = p.S;
  frame.at();
  const std::optional<std::string> saved =
      memo_text_box(p, name, p.area().field(name).text(), "EDITREC");
  if (saved) {
    if (!write_under_lock(p, name, Value::memo(*saved))) return;
    p.colour(S.WHITEBLUE);
    p.say(24, 60, "      ");
  }
  p.colour(S.WHITEBLUE);
  CURSOR(p.console, "OFF");
}

}  // namespace qv
