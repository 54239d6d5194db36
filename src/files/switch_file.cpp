// switch_file.cpp: SWITCH, the move of the browse to another open file (W, w).
//
// The box, FRAME rows 8..15, columns 33..46, YELLOWBLAC (0-based):
//   | Row | Column | Text                                                             |
//   |-----|--------|------------------------------------------------------------------|
//   | 9   | 34     | " Change to: "                                                   |
//   | 10  | 34     | "------------"                                                   |
//   | 11..14 | 34..45 | the four other work areas in area order, a free one blank     |
// Invariants:
//  1. On a switch only the selected area (CURRENTFIL) and POSITION of the area left change,
//     and the screen is cleared for the browse of the new file.
//  2. Esc, or a blank entry, changes nothing and puts the screen back.
#include "files_commands.h"
#include "list_chooser.h"
#include "screen_functions.h"

namespace qv {

void SWITCH(Program& p) {
  ProcFrame frame(p, "SWITCH");
  SessionState& S = p.S;
  const std::string SWITCHSCR = p.console.save_screen_image();
  DRAWBOX(p.console, S.FRAME, 8, 33, 15, 46, S.YELLOWBLAC, true);
  p.say(9, 34, " Change to: ");
  p.say(10, 34, "------------");
  ValueArray CHANGEFILE = S.file_pick_list();
  CHANGEFILE.remove(p.CURRENTFIL());
  int CHANGE = achoice(p.console, 11, 34, 14, 45, CHANGEFILE, {"SWITCH", 0, "CHANGE"});
  if (CHANGE == 0 || CHANGEFILE[CHANGE].text() == " ") {
    p.console.clear_screen();
    p.console.restore_screen_image(SWITCHSCR);
    return;
  }
  if (CHANGE >= p.CURRENTFIL()) ++CHANGE;
  p.current_file().POSITION = p.area().recno();
  p.areas.select(CHANGE);  // CURRENTFIL
  p.console.clear_screen();
}

}  // namespace qv
