// rearrange.cpp: REARRANGE, the choice of the fields shown and their order (F5), and the
// second browse over just those columns.
//
// The rearranged browse: the session's browse screen with its own key line on row 1 and the
// whole index key on row 23, over the chosen columns (CURRENTVIE 2).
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
#include "files_texts.h"
#include "index_order.h"
#include "keys.h"
#include "list_chooser.h"
#include "screen_functions.h"

namespace qv {

using namespace files_texts;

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
  p.draw_box(S.TEMPFRAME, kChoosePanel, S.YELLOWBLUE, false);
  p.draw_box(S.TEMPFRAME, kChosenPanel, S.YELLOWBLUE, false);
  p.say(kChooseTitle);
  p.say(kChooseDone);
  p.say(kChosenTitle);
}

// The choosing loop; the names taken go to NEWFIELDS. Returns the count taken, 0 when the
// user left with Esc or chose "DONE" first.
int choose_fields(Program& p, const ValueArray& WORKFIELDS) {
  ValueArray& NEWFIELDS = *p.S.NEWFIELDS;
  const int room = std::min(NEWFIELDS.size(), kPanelRoom);
  int NUMCHOSEN = 0;
  int PCOL = kChosenFirst.row;
  const Box& list = kChooseList;
  for (;;) {
    const int NEWCHOICE = achoice(p.console, list.top, list.left, list.bottom, list.right,
                                  WORKFIELDS, {"REARRANGE", 0, "NEWCHOICE"});
    if (NEWCHOICE == 0) return 0;
    if (NEWCHOICE == 1) return NUMCHOSEN;
    if (NUMCHOSEN == room) {
      p.console.bell();
      continue;
    }
    ++NUMCHOSEN;
    NEWFIELDS[NUMCHOSEN] = WORKFIELDS[NEWCHOICE];
    const int MOD = NUMCHOSEN % 3;
    p.say(PCOL, kChosenFirst.col + 13 * MOD, NEWFIELDS[NUMCHOSEN].text());
    if (MOD == 0) ++PCOL;
    if (NUMCHOSEN == room) p.say(kNoMoreRoom);
  }
}

void run_view(Program& p) {
  SessionState& S = p.S;
  p.colour(S.YELLOWBLUE);
  p.say(kViewKeys);
  p.say(kBrowseFile.row, kBrowseFile.col,
        std::string(kBrowseFile.text) + p.current_file().FILE_PICK);
  if (p.current_file().indexed())
    p.say(kIndexedOn.row, kIndexedOn.col, std::string(kIndexedOn.text) + index_key(p.area()));
  else
    p.say(kNoActiveIndex);
  p.say(kBrowseRecord);
  p.say(kBrowseHelpKey);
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
