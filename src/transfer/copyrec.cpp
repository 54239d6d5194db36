// copyrec.cpp: COPYREC, the transfer menu and the common ending of both transfers.
//
// The common ending: bell, "Done <RETURN>", a key, WHITEBLUE, the box cleared, back to
// ATREC, the region restored.
#include "transfer_commands.h"

#include "condition_questions.h"
#include "keys.h"
#include "running_count.h"
#include "screen_functions.h"
#include "transfer_steps.h"
#include "transfer_texts.h"

namespace qv {

using namespace transfer_texts;

// Runs the transfer menu and hands the choice to copy_to_file or append_from_file, keeping the
// user's screen and record number around it. The transfer reports back a TransferEnd, and only
// Done gets the closing message and the return to the old record. The copy calls back into the two
// helpers here: one reads a file name, the other shows why a name was refused and clears the name
// area for the next try.
std::string ask_transfer_name(Program& p, int col) {
  Value COPYFILE = Value::character(std::string(40, ' '));
  p.controls.fields().add(kNameRow, col, "COPYFILE", &COPYFILE, {}, no_extension_rule());
  const int key = p.controls.read({"COPYREC", 0, "COPYFILE"});
  std::string name = COPYFILE.text();
  const auto first = name.find_first_not_of(' ');
  // The empty string means that the user gave up; ask_copy_target ends the copy on it.
  if (key == K_ESC || first == std::string::npos) return {};
  // Trims blanks at both ends, so a field holding "  SALES   " gives SALES.dbf.
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  return name + ".dbf";
}

void name_refused(Program& p, int col, const std::string& text) {
  p.console.bell();
  p.say(kNameRefusedRow, col, text);
  p.say(kNameRefusedRow + 1, col, kNameContinue);
  p.console.inkey(10);
  const Box& area = kNameArea;
  p.console.clear_rect(area.top, area.left, area.bottom, area.right);
}

void COPYREC(Program& p) {
  ProcFrame frame(p, "COPYREC");
  SessionState& S = p.S;
  const Box& saved = kSavedRegion;
  // Screen and record number are taken before anything is drawn or scanned, as both change below.
  const Value COPYSCR = SAVEBOX(p.console, saved.top, saved.left, saved.bottom, saved.right);
  const std::uint32_t ATREC = p.area().recno();
  start_running_count(p);
  p.draw_box(S.FRAME, kMenuBox, S.YELLOWBLAC, true);
  for (const PlacedText& item : kMenuItems) p.prompt(item);
  const int COPYCHOICE = p.controls.menu_to(1, {"COPYREC", 0, "COPYCHOICE"});
  // Leaving the menu without a choice ends here; no record was visited, so the pointer needs no
  // return.
  if (COPYCHOICE != 1 && COPYCHOICE != 2) {
    const Box& menu = kMenuBox;
    p.console.clear_rect(menu.top, menu.left, menu.bottom, menu.right);
    RESTBOX(p.console, COPYSCR);
    return;
  }
  p.draw_box(S.FRAME, kLargeBox, S.YELLOWBLAC, true);
  p.say(kEscAborts);
  frame.at();
  const TransferEnd end = COPYCHOICE == 1 ? copy_to_file(p) : append_from_file(p);
  if (end == TransferEnd::Done) {
    p.console.bell();
    p.say(kDone);
    p.console.inkey(0);
    p.colour(S.WHITEBLUE);
  }
  const Box& large = kLargeBox;
  p.console.clear_rect(large.top, large.left, large.bottom, large.right);
  // A copy stopped by Esc also ends as Done, and its scan has moved the pointer.
  if (end == TransferEnd::Done) p.area().go_to(ATREC);
  RESTBOX(p.console, COPYSCR);
}

}  // namespace qv
