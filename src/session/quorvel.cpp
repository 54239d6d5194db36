// quorvel.cpp: QUORVEL, the title screen and the start of every pass.
#include "quorvel.h"

#include "browse_commands.h"
#include "error_screen.h"
#include "help_box.h"
#include "keys.h"
#include "screen_functions.h"
#include "screen_texts.h"
#include "session_texts.h"

namespace qv {

using namespace session_texts;

namespace {

const std::string kFrame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
const std::string kSingleBox = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
const std::string kTempFrame(8, '\xDB');

// F1 in every wait state that honours bindings shows the help box; the wait's own colour
// and cursor are put back afterwards, so the interrupted control goes on as before.
void bind_help(Program& p) {
  p.console.bind_key(K_F1, [&p](const WaitContext& where) {
    const std::string colour = p.console.colour_text();
    const int row = p.console.cursor_row(), col = p.console.cursor_col();
    HELP(p, where.procedure, where.line, where.variable);
    p.console.set_colour(colour);
    p.console.set_cursor(row, col);
  });
}

void set_colour_scheme(SessionState& S) {
  S.DEFAULTCOL = "w/n,n/w";
  if (S.COLOR) {
    S.YELLOWBLUE = "gr+/b,w+/r";
    S.WHITEBLUE = "w+/b,w+/r+";
    S.YELLOWBLAC = "gr++/n,w+/r+";
    S.YELLOWRED = "gr++/r+,r+/gr++";
  } else {
    S.YELLOWBLUE = S.YELLOWRED = "w+/n,n/w+";
    S.WHITEBLUE = S.YELLOWBLAC = "w/n,n/w";
  }
}

}  // namespace

void title_screen(Program& p) {
  ProcFrame frame(p, "QUORVEL");
  const bool colour = p.console.is_colour();
  std::string YELLOWBLUE = colour ? "gr+/b,w+/r" : "w+/n,n/w+";
  std::string WHITEBLUE = colour ? "n/b,b/w+" : "w+/n,n/w+";
  CURSOR(p.console, "off");
  p.colour(YELLOWBLUE);
  p.console.clear_screen();
  for (const PlacedText& line : kLogo) p.say(line);
  p.colour(WHITEBLUE);
  p.say(kTitleContinue);
  for (std::size_t i = 0; i < kCredits.size(); ++i)
    p.say(kCredit.row + static_cast<int>(i), kCredit.col, kCredits[i]);
  p.console.inkey(30);
}

void start_pass(Program& p) {
  ProcFrame frame(p, "QUORVEL");
  // Reset: no table, no variable, no pending entry survives the pass before.
  p.controls.fields().clear();
  p.controls.menu().clear();
  p.areas.close_all();
  p.S = SessionState{};
  p.scope.rebind(p.S);
  // Settings. The scoreboard is off and confirm on by construction of the entry fields
  // (they never write on row 0, and typing past a field's end never leaves it); tables
  // are always opened shared; menus wrap.
  p.controls.set_wrap(true);
  SessionState& S = p.S;
  S.FRAME = kFrame;
  p.console.clear_screen();
  S.COLOR = p.console.is_colour();
  set_colour_scheme(S);
  p.draw_box(S.FRAME, kPassBox, S.YELLOWBLUE, true);
  p.say(kVersion);
  p.say(kScanning);
  S.TEMPFRAME = kTempFrame;
  S.SINGLEBOX = kSingleBox;
  S.TRUEVALUE = Value::logical(true);
  S.TRUE = Value::character("truevalue");
  S.CURRENTPRO = "EDITFILE";
  p.colour(S.YELLOWBLUE);
  S.NUMFILES = 0;  // and every file slot free
}

namespace {

// The passes, until the user leaves or no picked file opens; a fault ends the program.
void passes(Program& p) {
  try {
    title_screen(p);
    for (;;) {
      start_pass(p);
      if (!choose_files(p)) {
        p.colour(p.S.DEFAULTCOL);
        p.console.clear_screen();
        return;
      }
      open_picked_files(p);
      if (p.S.NUMFILES == 0) return;  // every pick was in use: end, screen as it is
      run_session(p);
    }
  } catch (const Fault& fault) { end_on_fault(p, fault); }
}

}  // namespace

int QUORVEL(Program& p, std::string* end_message) {
  p.dispatch = USERFUNC;
  register_command_functions(p);
  bind_help(p);
  int status = 0;
  try {
    passes(p);
  } catch (const ProgramEnd& end) {
    if (end_message) *end_message = end.message;
    status = end.status;
  }
  p.areas.close_all();
  return status;
}

}  // namespace qv
