// help.cpp: HELP, the box of the browse commands, and CURSORHELP, the box of the movement
// keys. Both save what they cover, wait for a key or a time-out, and put it back exactly.
// HELP waits 20 seconds, CURSORHELP 45.
// Both leave YELLOWRED current; the caller sets its own colour again. Their waits do not
// honour key bindings, so F1 in the help box closes it instead of opening another.
#include "help_box.h"
#include "notice_box.h"

namespace qv {

void HELP(Program& p, const std::string&, int, const std::string&) {
  show_notice(p, {.frame = p.S.FRAME, .box = kHelpBox, .lines = kHelpLines, .seconds = 20});
}

void CURSORHELP(Program& p) {
  show_notice(
      p, {.frame = p.S.FRAME, .box = kCursorHelpBox, .lines = kCursorHelpLines, .seconds = 45});
}

}  // namespace qv
