// memo_text_box.cpp: the memo box drawn, the memo editor run in it, the screen put back.
#include "memo_text_box.h"

#include "memo_editor.h"
#include "screen_functions.h"

namespace qv {

std::optional<std::string> memo_text_box(Program& p, const std::string& name,
                                         const std::string& stored, const std::string& procedure) {
  SessionState& S = p.S;
  const std::string text = memo_text_from_stored(stored);
  const Value screen = SAVEBOX(p.console, 4, 5, 20, 74);
  DRAWBOX(p.console, S.FRAME, 4, 5, 20, 74, S.YELLOWBLAC, true);
  p.say(5, 7, "Memo: " + name);
  p.say(19, 7, "<Ctrl-W> saves the memo     <ESC> leaves it unchanged");
  CURSOR(p.console, "STD");
  const std::optional<std::string> saved =
      run_memo_editor(p.console, {6, 6, 13, 68}, text, {procedure, 0, "MEMO"});
  RESTBOX(p.console, screen);
  if (!saved || *saved == text) return std::nullopt;
  return memo_text_to_stored(*saved);
}

}  // namespace qv
