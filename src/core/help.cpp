// help.cpp: HELP, the box of the browse commands, and CURSORHELP, the box of the movement
// keys. Both save what they cover, wait for a key or a time-out, and put it back exactly.
//
//   | Box        | Rows, columns   | Texts at column | Wait       |
//   |------------|-----------------|-----------------|------------|
//   | HELP       | 4..23, 10..70   | 11              | 20 seconds |
//   | CURSORHELP | 2..24, 7..66    | 8               | 45 seconds |
// Both leave YELLOWRED current; the caller sets its own colour again. Their waits do not
// honour key bindings, so F1 in the help box closes it instead of opening another.
#include "help_box.h"
#include "screen_functions.h"
#include "screen_texts.h"

namespace qv {

void HELP(Program& p, const std::string&, int, const std::string&) {
  const Value HELPSCR = SAVEBOX(p.console, 4, 10, 23, 70);
  DRAWBOX(p.console, p.S.FRAME, 4, 10, 23, 70, p.S.YELLOWRED, true);
  for (const PlacedText& line : kHelpLines) p.say(line.row, line.col, line.text);
  const KeyWait RESUME = p.console.inkey(20);
  (void)RESUME;
  RESTBOX(p.console, HELPSCR);
}

void CURSORHELP(Program& p) {
  const Value CURSCR = SAVEBOX(p.console, 2, 7, 24, 66);
  DRAWBOX(p.console, p.S.FRAME, 2, 7, 24, 66, p.S.YELLOWRED, true);
  for (const PlacedText& line : kCursorHelpLines) p.say(line.row, line.col, line.text);
  p.console.inkey(45);
  RESTBOX(p.console, CURSCR);
}

}  // namespace qv
