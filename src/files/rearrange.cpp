// rearrange.cpp: REARRANGE, the choice of the fields shown and their order (F5), and the
// second browse over just those columns.
//
// The choosing screen (0-based), two TEMPFRAME panels in YELLOWBLUE drawn without blanking:
//   | Where               | What                                                       |
//   |---------------------|------------------------------------------------------------|
//   | rows 1..21, 1..38   | left panel: "Choose fields to display" (2, 9),             |
//   |                     | "(Choose done when finished)" (3, 8), the pick list        |
//   |                     | "DONE" + field names in rows 5..19, columns 13..26          |
//   | rows 1..21, 40..79  | right panel: "Fields chosen" (2, 53); the n-th name at row |
//   |                     | 5 + (n - 1) div 3, column 42 + 13 x (n mod 3)              |
//   | row 20, column 42   | "No more room: choose DONE" once the list is full          |
// The rearranged browse: the session's browse screen with "<ESC> Returns to full fields" on
// row 1 and the whole index key on row 23, over the chosen columns (CURRENTVIE 2).
// Invariants:
//  1. At most min(field count + 1, 45) names are taken: as many as NEWFIELDS holds and as
//     the panel shows in rows 5..19; further picks ring the bell and take nothing.
//  2. Esc, or "DONE" before any name, runs no browse.
//  3. CURRENTPRO is "REARRANGE", and NEWFIELDS exists, exactly while REARRANGE runs;
//     CURRENTVIE is 2 exactly while its browse runs. All three are put back on every way out,
//     a fault included.
//  4. VIEWENDKEY is the key that ended the rearranged browse (0 when none ran). Esc returns
//     to the full browse without ending the session: LEAVE is false again.
#include <algorithm>

#include "browse_view.h"
#include "files_commands.h"
#include "index_order.h"
#include "keys.h"
#include "list_chooser.h"
#include "screen_functions.h"

namespace qv {

namespace {

constexpr int kPanelRoom = 45;  // rows 5..19, three names a row

// Puts the view variables back however REARRANGE ends.
class ViewGuard {
 public:
  explicit ViewGuard(SessionState& S) : S_(S) {}
  ~ViewGuard() {
    S_.CURRENTVIE = 1;
    S_.CURRENTPRO = "EDITFILE";
    S_.NEWFIELDS.reset();
  }
  ViewGuard(const ViewGuard&) = delete;
  ViewGuard& operator=(const ViewGuard&) = delete;

 private:
  SessionState& S_;
};

void draw_panels(Program& p) {
  SessionState& S = p.S;
  DRAWBOX(p.console, S.TEMPFRAME, 1, 1, 21, 38, S.YELLOWBLUE, false);
  DRAWBOX(p.console, S.TEMPFRAME, 1, 40, 21, 79, S.YELLOWBLUE, false);
  p.say(2, 9, "Choose fields to display");
  p.say(3, 8, "(Choose done when finished)");
  p.say(2, 53, "Fields chosen");
}

// The choosing loop; the names taken go to NEWFIELDS. Returns the count taken, 0 when the
// user left with Esc or chose "DONE" first.
int choose_fields(Program& p, const ValueArray& WORKFIELDS) {
  ValueArray& NEWFIELDS = *p.S.NEWFIELDS;
  const int room = std::min(NEWFIELDS.size(), kPanelRoom);
  int NUMCHOSEN = 0;
  int PCOL = 5;
  for (;;) {
    const int NEWCHOICE =
        achoice(p.console, 5, 13, 19, 26, WORKFIELDS, {"REARRANGE", 0, "NEWCHOICE"});
    if (NEWCHOICE == 0) return 0;
    if (NEWCHOICE == 1) return NUMCHOSEN;
    if (NUMCHOSEN == room) {
      p.console.bell();
      continue;
    }
    ++NUMCHOSEN;
    NEWFIELDS[NUMCHOSEN] = WORKFIELDS[NEWCHOICE];
    const int MOD = NUMCHOSEN % 3;
    p.say(PCOL, 42 + 13 * MOD, NEWFIELDS[NUMCHOSEN].text());
    if (MOD == 0) ++PCOL;
    if (NUMCHOSEN == room) p.say(20, 42, "No more room: choose DONE");
  }
}

void run_view(Program& p) {
  SessionState& S = p.S;
  p.colour(S.YELLOWBLUE);
  p.say(1, 1, "<RETURN> Allows editing of that field     <ESC> Returns to full fields");
  p.say(23, 1, "File: " + p.current_file().FILE_PICK);
  p.say(23, 20,
        p.current_file().indexed() ? "INDEXED ON: " + index_key(p.area()) : "NO ACTIVE INDEX");
  p.say(24, 40, "Record: ");
  p.say(24, 1, "<F1> HELP");
  p.colour(S.WHITEBLUE);
  S.CURRENTVIE = 2;
  browse_run(p, *S.NEWFIELDS);
  S.CURRENTVIE = 1;
  if (S.VIEWENDKEY == K_ESC) S.LEAVE = false;
}

}  // namespace

void REARRANGE(Program& p, ValueArray& OLDFIELDS) {
  ProcFrame frame(p, "REARRANGE");
  SessionState& S = p.S;
  ViewGuard guard(S);
  S.CURRENTPRO = "REARRANGE";
  S.VIEWENDKEY = 0;
  const int n = std::min(p.current_file().NUMFIELDS, OLDFIELDS.size());
  ValueArray WORKFIELDS(n + 1);
  S.NEWFIELDS.emplace(n + 1);
  for (int i = 1; i <= n; ++i) WORKFIELDS[i] = OLDFIELDS[i];
  WORKFIELDS.insert(1);
  WORKFIELDS[1] = Value::character("DONE");
  const std::string RSCREEN = p.console.save_screen_image();
  p.console.clear_screen();
  draw_panels(p);
  const int NUMCHOSEN = choose_fields(p, WORKFIELDS);
  p.console.clear_screen();
  frame.at();
  if (NUMCHOSEN > 0) run_view(p);
  p.console.clear_screen();
  p.console.restore_screen_image(RSCREEN);
}

}  // namespace qv
