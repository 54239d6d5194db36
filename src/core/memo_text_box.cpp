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
  const Box& box = kMemoBox;
  const Value screen = SAVEBOX(p.console, box.top, box.left, box.bottom, box.right);
  p.draw_box(S.FRAME, box, S.YELLOWBLAC, true);
  p.say(kMemoTitle.row, kMemoTitle.col, std::string(kMemoTitle.text) + name);
  p.say(kMemoKeys);
  CURSOR(p.console, "STD");
  // A text with a character the table's code page cannot hold is not saved: the editor
  // comes back on it, after the bell and a line that says why.
  std::optional<std::string> saved = code_page.to_screen(text), typed;
  while ((saved = run_memo_editor(p.console, {6, 6, 13, 68}, *saved, {procedure, 0, "MEMO"})) &&
         !(typed = code_page.to_table(*saved, text))) {
    p.console.bell();
    p.say(kMemoNoPlace);
  }
  RESTBOX(p.console, screen);
  if (!saved || *typed == text) return std::nullopt;
  return memo_text_to_stored(*typed);
}

}  // namespace qv
