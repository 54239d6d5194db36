// filemenu.cpp: FILEMENU, the database file menu of F8, and the "not implemented" notice.
//
// The items: 1 open into the lowest free area, 2 close one of the open files, 3 the notice
// below, 4 put another free index in use, 5 natural record order, 6 build one from a typed key.
// Invariants:
//  1. The whole screen saved on entry is put back on every way out; one item runs, then the
//     menu ends (F8 again for the next).
//  2. An item leaves the area it found selected, except that closing the current file
//     selects the lowest open one: the selected area is CURRENTFIL.
#include <array>
#include <string_view>

#include "file_menu_items.h"
#include "files_commands.h"
#include "files_texts.h"
#include "notice_box.h"
#include "screen_functions.h"

namespace qv {

using namespace files_texts;

namespace {

void run_item(Program& p, DispatchVars& d, int FILECHOICE) {
  switch (FILECHOICE) {
    case 1: open_database_file(p); break;
    case 2: close_database_file(p, d); break;
    case 3: create_database_notice(p); break;
    case 4: change_index(p); break;
    case 5: set_index_off(p); break;
    case 6: create_index(p); break;
    default: break;
  }
}

}  // namespace

void create_database_notice(Program& p) {
  show_notice(p, {.frame = p.S.SINGLEBOX,
                  .box = kNotImplementedBox,
                  .lines = kNotImplementedLines,
                  .seconds = 10,
                  .bell = true});
}

void FILEMENU(Program& p, DispatchVars& d) {
  ProcFrame frame(p, "FILEMENU");
  SessionState& S = p.S;
  const std::string FILESCR = p.console.save_screen_image();
  p.draw_box(S.FRAME, kMenuBox, S.YELLOWBLAC, true);
  p.say(kMenuTitle);
  p.say(kMenuRule);
  for (const PlacedText& item : kMenuItems) p.prompt(item);
  const int FILECHOICE = p.controls.menu_to(1, {"FILEMENU", 0, "FILECHOICE"});
  frame.at();
  run_item(p, d, FILECHOICE);
  p.console.restore_screen_image(FILESCR);
}

}  // namespace qv
