// memo_box.cpp: the memo box: the text of a memo field read and edited in a box over the
// browse (memo_editor.h), written back under the record lock like any field.
//
//   | Rows, columns | What                                                     |
//   |---------------|----------------------------------------------------------|
//   | 4..20, 5..74  | the box, FRAME in YELLOWBLAC                             |
//   | 5, 7          | "Memo: " and the field's name                            |
//   | 6..18, 6..73  | the text, 13 lines of 68 columns                         |
//   | 19, 7         | the keys: Ctrl-W saves, Esc leaves without saving        |
// Invariants:
//  1. What the box covered is put back after Ctrl-W and after Esc.
//  2. Nothing is written unless the text changed and the user saved it.
#include "browse_commands.h"
#include "memo_editor.h"
#include "record_lock.h"
#include "screen_functions.h"

namespace qv {

void edit_memo(Program& p, const std::string& name) {
  ProcFrame frame(p, "EDITREC");
  SessionState& S = p.S;
  frame.at();
  const std::string stored = memo_text_from_stored(p.area().field(name).text());
  const Value screen = SAVEBOX(p.console, 4, 5, 20, 74);
  DRAWBOX(p.console, S.FRAME, 4, 5, 20, 74, S.YELLOWBLAC, true);
  p.say(5, 7, "Memo: " + name);
  p.say(19, 7, "<Ctrl-W> saves the memo     <ESC> leaves it unchanged");
  CURSOR(p.console, "STD");
  const std::optional<std::string> saved =
      run_memo_editor(p.console, {6, 6, 13, 68}, stored, {"EDITREC", 0, "MEMO"});
  RESTBOX(p.console, screen);
  if (saved && *saved != stored) {
    if (!write_under_lock(p, name, Value::memo(memo_text_to_stored(*saved)))) return;
    p.colour(S.WHITEBLUE);
    p.say(24, 60, "      ");
  }
  p.colour(S.WHITEBLUE);
  CURSOR(p.console, "OFF");
}

}  // namespace qv
