// filemenu.cpp: FILEMENU, the database file menu of F8, and the "not implemented" notice.
//
// The menu (rows and columns 0-based), boxed by FRAME rows 8..17, columns 29..49, YELLOWBLAC:
//   | Row | Column | Text                  | Item                               |
//   |-----|--------|-----------------------|------------------------------------|
//   | 9   | 30     | "Database File Menu " |                                    |
//   | 10  | 30     | "-------------------" |                                    |
//   | 11  | 30     | "Open database file " | 1: open into the lowest free area  |
//   | 12  | 30     | "Close database file" | 2: close one of the open files     |
//   | 13  | 30     | "Create new db file " | 3: the notice below                |
//   | 14  | 30     | "Change/open index  " | 4: put another free index in use   |
//   | 15  | 30     | "  Set index off    " | 5: natural record order            |
//   | 16  | 30     | "Create a new index " | 6: build one from a typed key      |
// Invariants:
//  1. The whole screen saved on entry is put back on every way out; one item runs, then the
//     menu ends (F8 again for the next).
//  2. An item leaves the area it found selected, except that closing the current file
//     selects the lowest open one: the selected area is CURRENTFIL.
#include <array>
#include <string_view>

#include "file_menu_items.h"
#include "files_commands.h"
#include "notice_box.h"
#include "screen_functions.h"

namespace qv {

namespace {

constexpr std::array<std::string_view, 6> kPrompts = {
    "Open database file ", "Close database file", "Create new db file ",
    "Change/open index  ", "  Set index off    ", "Create a new index ",
};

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
  static constexpr PlacedText kLines[] = {{12, 31, "Not implemented yet"},
                                          {13, 31, "    <Return>       "}};
  show_notice(p, {.frame = p.S.SINGLEBOX,
                  .box = {11, 30, 14, 50},
                  .lines = kLines,
                  .seconds = 10,
                  .bell = true});
}

void FILEMENU(Program& p, DispatchVars& d) {
  ProcFrame frame(p, "FILEMENU");
  SessionState& S = p.S;
  const std::string FILESCR = p.console.save_screen_image();
  DRAWBOX(p.console, S.FRAME, 8, 29, 17, 49, S.YELLOWBLAC, true);
  p.say(9, 30, "Database File Menu ");
  p.say(10, 30, "-------------------");
  for (std::size_t i = 0; i < kPrompts.size(); ++i)
    p.controls.menu().prompt(11 + static_cast<int>(i), 30, std::string(kPrompts[i]));
  const int FILECHOICE = p.controls.menu_to(1, {"FILEMENU", 0, "FILECHOICE"});
  frame.at();
  run_item(p, d, FILECHOICE);
  p.console.restore_screen_image(FILESCR);
}

}  // namespace qv
