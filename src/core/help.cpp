// help.cpp: HELP, the box of the browse commands (or, in an entry of a condition or an
// index key, CONDHELP's box), and CURSORHELP, the box of the movement keys. Both save what
// they cover, wait for a key or a time-out, and put it back exactly. HELP waits 20 seconds,
// CURSORHELP 45.
// Both leave YELLOWRED current; the caller sets its own colour again. Their waits do not
// honour key bindings, so F1 in the help box closes it instead of opening another.
#include "help_box.h"

#include "condition_help.h"
#include "notice_box.h"

namespace qv {

void HELP(Program& p, const std::string&, int, const std::string& INPUTVAR) {
  // The entries that take a condition or an index key get how to write one.
  if (INPUTVAR == "CONDSTRING" || INPUTVAR == "LOCSTRING") return CONDHELP(p, HelpFor::Condition);
  if (INPUTVAR == "INDEXKEY") return CONDHELP(p, HelpFor::IndexKey);
  show_notice(p, {.frame = p.S.FRAME, .box = kHelpBox, .lines = kHelpLines, .seconds = 20});
}

void CURSORHELP(Program& p) {
  show_notice(
      p, {.frame = p.S.FRAME, .box = kCursorHelpBox, .lines = kCursorHelpLines, .seconds = 45});
}

}  // namespace qv
