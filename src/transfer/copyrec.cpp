// copyrec.cpp: COPYREC, the transfer menu and the common ending of both transfers.
//
//   | Step               | Where                                                     |
//   |--------------------|-----------------------------------------------------------|
//   | saved region       | rows 5..23, columns 9..72                                 |
//   | menu box           | (10,27)-(14,59); items at (11,28), (12,28), (13,28)       |
//   | large box          | (5,9)-(23,72), "<ESC> aborts " at (22,10)                 |
//   | common ending      | bell, "Done <RETURN>" at (21,52), a key, WHITEBLUE, the   |
//   |                    | box cleared, back to ATREC, the region restored           |
#include "transfer_commands.h"

#include "condition_questions.h"
#include "keys.h"
#include "running_count.h"
#include "screen_functions.h"
#include "transfer_steps.h"

namespace qv {

// Returns an empty string for Esc or a blank field, which callers take as giving up. Otherwise the
// outer blanks are cut and ".dbf" is added; the inline rule keeps a period out of the typed name,
// so the result has a single extension.
std::string ask_transfer_name(Program& p, int col) {
  Value COPYFILE = Value::character(std::string(40, ' '));
  p.controls.fields().add(8, col, "COPYFILE", &COPYFILE, {}, no_extension_rule());
  const int key = p.controls.read({"COPYREC", 0, "COPYFILE"});
  std::string name = COPYFILE.text();
  const auto first = name.find_first_not_of(' ');
  if (key == K_ESC || first == std::string::npos) return {};
  // The all-blank case has returned above, so both searches find a character. With two leading
  // blanks before SALES, first is 2, the last character is at 6 and the length is 5.
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  return name + ".dbf";
}

// Clears rows 8 to 21 after the wait, the name prompts included, so the caller has to draw them
// again before asking for another name.
void name_refused(Program& p, int col, const std::string& text) {
  p.console.bell();
  p.say(20, col, text);
  p.say(21, col, "<RETURN> to continue.");
  p.console.inkey(10);
  p.console.clear_rect(8, 11, 21, 71);
}

void COPYREC(Program& p) {
  ProcFrame frame(p, "COPYREC");
  SessionState& S = p.S;
  const Value COPYSCR = SAVEBOX(p.console, 5, 9, 23, 72);
  // Taken before the transfer because the copy's scan moves the record pointer of this same area.
  const std::uint32_t ATREC = p.area().recno();
  // Must come before the transfer: a RecordCounter goes on from the current RECCOUNT, so a second
  // copy would otherwise add to the first one's total.
  start_running_count(p);
  DRAWBOX(p.console, S.FRAME, 10, 27, 14, 59, S.YELLOWBLAC, true);
  p.controls.menu().prompt(11, 28, "  Copy records to a file  ");
  p.controls.menu().prompt(12, 28, "Append records from a file");
  p.controls.menu().prompt(13, 28, "       Abort              ");
  const int COPYCHOICE = p.controls.menu_to(1, {"COPYREC", 0, "COPYCHOICE"});
  // Covers the Abort item as well as a menu left without a choice, which gives 0.
  if (COPYCHOICE != 1 && COPYCHOICE != 2) {
    p.console.clear_rect(10, 27, 14, 59);
    RESTBOX(p.console, COPYSCR);
    return;
  }
  DRAWBOX(p.console, S.FRAME, 5, 9, 23, 72, S.YELLOWBLAC, true);
  p.say(22, 10, "<ESC> aborts ");
  frame.at();
  const TransferEnd end = COPYCHOICE == 1 ? copy_to_file(p) : append_from_file(p);
  // A copy stopped by Esc also ends as Done, so its message stays readable until a key is pressed.
  // An abandoned copy has not started its scan, so the record pointer needs no return.
  if (end == TransferEnd::Done) {
    p.console.bell();
    p.say(21, 52, "Done <RETURN>");
    p.console.inkey(0);
    p.colour(S.WHITEBLUE);
  }
  p.console.clear_rect(5, 9, 23, 72);
  if (end == TransferEnd::Done) p.area().go_to(ATREC);
  RESTBOX(p.console, COPYSCR);
}

}  // namespace qv
