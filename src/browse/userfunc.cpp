// userfunc.cpp: USERFUNC, the procedure the browse control calls, and the status display.
//
// Dispatch on the key, in this order (the first match decides); the result is the browse's
// BrowseResult: End (0) ends the browse run, Continue (1) reads the current row again and goes
// on, Redraw (2) reads every row again and goes on:
//   | Key              | Action                                              | Result      |
//   |------------------|-----------------------------------------------------|-------------|
//   | Esc              | LEAVE := true                                       | End         |
//   | Enter            | EDITREC                                             | Continue;   |
//   |                  |                                                     | Redraw moved|
//   | Tab, Shift-Tab   | TAB_KEY                                             | Continue    |
//   | F1               | HELP "USERFUNC", 95, "NULL"; restore                | Continue    |
//   | Shift-F1         | CURSORHELP; restore                                 | Continue    |
//   | F2, Shift-F2     | SEEKREC when the file has an index, else refusal box| Redraw /    |
//   |                  |                                                     | Continue    |
//   | F3               | LOCATEREC; restore; hide                            | Redraw      |
//   | F4               | COPYREC; restore; hide                              | Redraw      |
//   | F5               | REARRANGE unless it runs already; restore; hide     | Redraw; End |
//   |                  |                                                     | if the view |
//   |                  |                                                     | ended by W, |
//   |                  |                                                     | F7 or F8    |
//   | F6               | APPENDREC; restore; hide                            | Redraw      |
//   | F7               | DELETREC; restore; hide                             | End if      |
//   |                  |                                                     | packed      |
//   | F8               | FILEMENU; then end, rebuild or index text           | End / Redraw|
//   | G, g             | GOTOREC; restore                                    | Redraw      |
//   | C, c             | Continue when a search succeeded in this run        | Redraw      |
//   | W, w             | SWITCH; restore                                     | End         |
//   | F9               | FILTERREC; restore; hide                            | Redraw      |
//   | /                | FINDREC; restore; hide                              | Redraw      |
//   | S, s             | SORTCOL on the highlighted field; restore           | Redraw      |
//   | U, u             | UNDOREC; restore; hide                              | Redraw      |
//   | anything else    | nothing                                             | Continue    |
// "Restore" makes WHITEBLUE current; "hide" hides the cursor. An End in the rearranged view
// records the key in VIEWENDKEY, for REARRANGE and the F5 entry. The find's word on row 0
// goes at the next key.
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

#include "browse_commands.h"
#include "browse_texts.h"
#include "browse_view.h"
#include "error_screen.h"
#include "files_commands.h"
#include "help_box.h"
#include "keys.h"
#include "maintenance_commands.h"
#include "notice_box.h"
#include "screen_functions.h"
#include "search_commands.h"
#include "transfer_commands.h"

namespace qv {

using namespace browse_texts;

namespace {

struct Call {
  Program& p;
  DispatchVars& d;
  int& FLD_PTR;

  SessionState& S() { return p.S; }
  void restore() { p.colour(p.S.WHITEBLUE); }
  void hide() { CURSOR(p.console, "off"); }
};

using Handler = BrowseResult (*)(Call&);

struct Entry {
  std::array<int, 2> keys;
  Handler run;
};

void no_index_refusal(Program& p) {
  show_notice(p, {.frame = p.S.SINGLEBOX,
                  .box = kNoIndexBox,
                  .lines = kNoIndexLines,
                  .seconds = 15,
                  .then_colour = p.S.WHITEBLUE});
}

const Entry kDispatch[] = {
    {{K_ESC, K_ESC},
     [](Call& c) {
       c.S().LEAVE = true;
       return BrowseResult::End;
     }},
    {{K_ENTER, K_ENTER},
     [](Call& c) {
       // Moved in the order: all rows again.
       return EDITREC(c.p, c.d.EDITFIELD) ? BrowseResult::Redraw : BrowseResult::Continue;
     }},
    {{K_TAB, K_SHIFT_TAB},
     [](Call& c) {
       TAB_KEY(c.p, c.FLD_PTR, c.d.KEYSTROKE);
       return BrowseResult::Continue;
     }},
    {{K_F1, K_F1},
     [](Call& c) {
       HELP(c.p, "USERFUNC", 95, "NULL");
       c.restore();
       return BrowseResult::Continue;
     }},
    {{K_SH_F1, K_SH_F1},
     [](Call& c) {
       CURSORHELP(c.p);
       c.restore();
       return BrowseResult::Continue;
     }},
    {{K_F2, K_SH_F2},
     [](Call& c) {
       if (!c.p.current_file().indexed()) {
         no_index_refusal(c.p);
         return BrowseResult::Continue;
       }
       SEEKREC(c.p, c.d.KEYSTROKE == K_SH_F2);
       c.restore();
       c.hide();
       return BrowseResult::Redraw;
     }},
    {{K_F3, K_F3},
     [](Call& c) {
       LOCATEREC(c.p);
       c.restore();
       c.hide();
       return BrowseResult::Redraw;
     }},
    {{K_F4, K_F4},
     [](Call& c) {
       COPYREC(c.p);
       c.restore();
       c.hide();
       return BrowseResult::Redraw;
     }},
    {{K_F5, K_F5},
     [](Call& c) {
       const bool running = c.S().CURRENTPRO == "REARRANGE";
       if (!running) REARRANGE(c.p, c.S().COLHEAD);
       c.restore();
       c.hide();
       if (running) return BrowseResult::Redraw;
       // The rearranged view ended by a key that changed the file or ends the session:
       // this browse ends too, and the session sets it up again or ends.
       const int end = c.S().VIEWENDKEY;
       return end != 0 && end != K_ESC ? BrowseResult::End : BrowseResult::Redraw;
     }},
    {{K_F6, K_F6},
     [](Call& c) {
       APPENDREC(c.p, c.S().COLHEAD);
       c.restore();
       c.hide();
       return BrowseResult::Redraw;
     }},
    {{K_F7, K_F7},
     [](Call& c) {
       c.d.PACKED = false;
       DELETREC(c.p, c.d);
       c.restore();
       c.hide();
       return c.d.PACKED ? BrowseResult::End : BrowseResult::Redraw;
     }},
    {{K_F8, K_F8},
     [](Call& c) {
       c.d.DIFF_FILE = false;
       FILEMENU(c.p, c.d);
       if (c.S().NUMFILES == 0) c.S().LEAVE = true;
       if (c.S().NUMFILES == 0 || c.d.DIFF_FILE) {
         c.restore();
         c.hide();
         return BrowseResult::End;
       }
       draw_index_text(c.p);
       c.restore();
       c.hide();
       return BrowseResult::Redraw;
     }},
    {{'G', 'g'},
     [](Call& c) {
       GOTOREC(c.p);
       c.restore();
       return BrowseResult::Redraw;
     }},
    {{'C', 'c'},
     [](Call& c) {
       if (c.S().SEARCHED) CONTINUE(c.p);
       return BrowseResult::Redraw;
     }},
    {{'W', 'w'},
     [](Call& c) {
       SWITCH(c.p);
       c.restore();
       return BrowseResult::End;
     }},
    {{K_F9, K_F9},
     [](Call& c) {
       FILTERREC(c.p);
       c.restore();
       c.hide();
       return BrowseResult::Redraw;
     }},
    {{'/', '/'},
     [](Call& c) {
       FINDREC(c.p);
       c.restore();
       c.hide();
       return BrowseResult::Redraw;
     }},
    {{'S', 's'},
     [](Call& c) {
       SORTCOL(c.p, c.d.EDITFIELD);
       c.restore();
       return BrowseResult::Redraw;
     }},
    {{'U', 'u'},
     [](Call& c) {
       UNDOREC(c.p);
       c.restore();
       c.hide();
       return BrowseResult::Redraw;
     }},
};

std::string field_under_highlight(const SessionState& S, int FLD_PTR) {
  const ValueArray* list = &S.COLHEAD;
  if (S.CURRENTVIE == 2 && S.NEWFIELDS) list = &*S.NEWFIELDS;
  if (FLD_PTR < 1 || FLD_PTR > list->size()) return {};
  return (*list)[FLD_PTR].text();
}

// Runs one command. A fault ends the command, not the session: the error line, a key,
// the screen and the work area as they were before, and the browse redraws.
BrowseResult run_command(Call& c, Handler run) {
  const std::string screen = c.p.console.save_screen_image();
  const int area = c.p.areas.selected();
  try {
    return run(c);
  } catch (const Fault& fault) {
    show_fault_and_wait(c.p, fault);
    c.p.controls.fields().clear();
    c.p.controls.menu().clear();
    c.p.areas.select(area);
    c.p.console.restore_screen_image(screen);
    c.restore();
    c.hide();
    return BrowseResult::Redraw;
  }
}

// The "999,999" picture of the status line, with as many digit places as `n` needs.
std::string grouped_picture(std::uint32_t n) {
  int digits = 6;
  for (std::uint64_t top = 1000000; top <= n; top *= 10) ++digits;
  std::string picture;
  for (int i = 0; i < digits; ++i) {
    if (i > 0 && (digits - i) % 3 == 0) picture += ',';
    picture += '9';
  }
  return picture;
}

}  // namespace

// Up to 999,999 records the numbers hold seven places from column 48 and 56, the slash at
// 55, and the deleted mark is at 70; larger numbers widen both alike, so the slash stays put while moving through the
// table, and the deleted mark moves on past the count when the count reaches column 70.
void status_display(Program& p) {
  SessionState& S = p.S;
  WorkArea& a = p.area();
  const std::uint32_t recno = a.recno(), count = a.record_count();
  const std::string picture = grouped_picture(std::max(recno, count));
  const int width = static_cast<int>(picture.size());
  p.colour(S.YELLOWBLUE);
  const int row = kStatusNumbers.row, col = kStatusNumbers.col;
  p.console.say(row, col, Value::number(recno), picture);
  p.say(row, col + width, kStatusOf);
  p.console.say(row, col + 1 + width, Value::number(count), picture);
  const int mark = std::max(kDeletedMark.col, col + 2 + 2 * width);
  if (mark > kDeletedMark.col) p.console.clear_rect(row, col + 1 + 2 * width, row, 79);
  const std::string deleted =
      a.deleted() ? std::string(kDeletedMark.text) : std::string(kDeletedMark.text.size(), ' ');
  p.say(row, mark, deleted.substr(0, static_cast<std::size_t>(80 - mark)));
  p.colour(S.WHITEBLUE);
}

BrowseResult USERFUNC(Program& p, int MODE, int FLD_PTR) {
  ProcFrame frame(p, "USERFUNC");
  DispatchVars d;
  d.KEYSTROKE = p.console.last_key();
  d.EDITFIELD = field_under_highlight(p.S, FLD_PTR);
  if (MODE < 4) {
    frame.at();
    status_display(p);
    return BrowseResult::Continue;
  }
  if (p.S.FINDNOTE) {  // the find's word on row 0 stays until this key
    p.console.clear_rect(0, 0, 0, 79);
    p.S.FINDNOTE = false;
  }
  Call c{p, d, FLD_PTR};
  for (const Entry& e : kDispatch)
    if (d.KEYSTROKE == e.keys[0] || d.KEYSTROKE == e.keys[1]) {
      frame.at();
      const BrowseResult result = run_command(c, e.run);
      if (result == BrowseResult::End && p.S.CURRENTVIE == 2) p.S.VIEWENDKEY = d.KEYSTROKE;
      return result;
    }
  return BrowseResult::Continue;
}

}  // namespace qv
