// switch_file.cpp: SWITCH, the move of the browse to another open file (W, w).
//
// Invariants:
//  1. On a switch only the selected area (CURRENTFIL) and POSITION of the area left change,
//     and the screen is cleared for the browse of the new file.
//  2. Esc, or a blank entry, changes nothing and puts the screen back.
#include "files_commands.h"
#include "files_texts.h"
#include "list_chooser.h"
#include "screen_functions.h"

namespace qv {

using namespace files_texts;

void SWITCH(Program& p) {
  ProcFrame frame(p, "SWITCH");
  SessionState& S = p.S;
  const std::string SWITCHSCR = p.console.save_screen_image();
  p.draw_box(S.FRAME, kSwitchBox, S.YELLOWBLAC, true);
  p.say(kSwitchTitle);
  p.say(kSwitchRule);
  ValueArray CHANGEFILE = S.file_pick_list();
  CHANGEFILE.remove(p.CURRENTFIL());
  const Box& list = kSwitchList;
  int CHANGE = achoice(p.console, list.top, list.left, list.bottom, list.right, CHANGEFILE,
                       {"SWITCH", 0, "CHANGE"});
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
