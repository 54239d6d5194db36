// memo_text_box.cpp: the memo box drawn, the memo editor run in it, the screen put back.
#include "memo_text_box.h"

#include "memo_editor.h"
#include "screen_functions.h"
#include "table_code_page.h"

namespace qv {

std::optional<std::string> memo_text_box(Program& p, const std::string& name,
                                         const std::string& stored, const std::string& procedure) {
  SessionState& S = p.S;
  const std::string text = memo_text_from_stored(stored);
  const ScreenCodePage& code_page = screen_code_page(p.area().table());
  const Value screen = SAVEBOX(p.console, 4, 5, 20, 74);
  DRAWBOX(p.console, S.FRAME, 4, 5, 20, 74, S.YELLOWBLAC, true);
  p.say(5, 7, "Memo: " + name);
  p.say(19, 7, "<Ctrl-W> saves the memo     <ESC> leaves it unchanged");
  CURSOR(p.console, "STD");
  // A text with a character the table's code page cannot hold is not saved: the editor
  // comes back on it, after the bell and a line that says why.
  std::optional<std::string> saved = code_page.to_screen(text), typed;
  while ((saved = run_memo_editor(p.console, {6, 6, 13, 68}, *saved, {procedure, 0, "MEMO"})) &&
         !(typed = code_page.to_table(*saved, text))) {
    p.console.bell();
    p.say(19, 7, "A character typed has no place in this file's code page   ");
  }
  RESTBOX(p.console, screen);
  if (!saved || *typed == text) return std::nullopt;
  return memo_text_to_stored(*typed);
}

}  // namespace qv
