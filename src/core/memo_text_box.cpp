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
  const int code_page = screen_code_page(p.area().table()).code_page();
  const Box& box = kMemoBox;
  const Value screen = SAVEBOX(p.console, box.top, box.left, box.bottom, box.right);
  p.draw_box(S.FRAME, box, S.YELLOWBLAC, true);
  p.say(kMemoTitle.row, kMemoTitle.col, std::string(kMemoTitle.text) + name);
  p.say(kMemoKeys);
  CURSOR(p.console, "STD");
  // The text is edited in the table's code page, as it is stored.
  const std::optional<std::string> saved =
      run_memo_editor(p.console, {6, 6, 13, 68, code_page}, text, {procedure, 0, "MEMO"});
  RESTBOX(p.console, screen);
  if (!saved || *saved == text) return std::nullopt;
  return memo_text_to_stored(*saved);
}

}  // namespace qv
