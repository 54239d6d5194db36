// gotorec.cpp: GOTOREC, the move of the browse to a typed record number (G, g).
//
// Invariants:
//  1. The number cannot be confirmed unless it lies between 1 and the record count; Esc
//     leaves the record pointer where it was.
//  2. On a table of more than 999,999 records the entry has as many digits as the count,
//     and the box is widened by as many columns, so that every record can be reached.
//  3. The box stays on screen for the browse's repaint; the cursor is hidden again.
//  4. A record the browse's filter hides is not gone to: a notice says so and the browse
//     stays where it was.
//  5. A file without records has no number to take: a notice says so until a key, and the
//     screen is put back as it was.
#include <algorithm>
#include <string>

#include "dialog_variable.h"
#include "entry_checks.h"
#include "files_commands.h"
#include "files_texts.h"
#include "keys.h"
#include "notice_box.h"
#include "screen_functions.h"

namespace qv {

using namespace files_texts;

namespace {

int digits_of(std::uint32_t n) { return static_cast<int>(std::to_string(n).size()); }

}  // namespace

void GOTOREC(Program& p) {
  ProcFrame frame(p, "GOTOREC");
  SessionState& S = p.S;
  frame.at();
  if (p.area().record_count() == 0) {
    show_notice(p, {.frame = S.FRAME, .box = kGotoEmptyBox, .lines = kGotoEmptyLines});
    return;
  }
  const int digits = std::max(6, digits_of(p.area().record_count()));
  Box box = kGotoBox;
  box.right += digits;
  p.draw_box(S.FRAME, box, S.YELLOWBLAC, true);
  DialogVariable GOTORECNO(S, "GOTORECNO", Value::number(1, digits, 0));
  for (const PlacedText& line : kGotoLines) p.say(line);
  const ExpressionEnv env{&p.data, &p.scope, &p.functions};
  add_entry(p.controls.fields(), kGotoEntry.row, kGotoEntry.col, GOTORECNO.name(), env,
            std::string(static_cast<std::size_t>(digits), '9'),
            "(GOTORECNO>0 .AND.GOTORECNO<=RECCOUNT())");
  CURSOR(p.console, "STD");
  frame.at();
  const int key = p.controls.read({"GOTOREC", 0, "GOTORECNO"});
  CURSOR(p.console, "OFF");
  if (key == K_ESC) return;
  frame.at();
  const std::uint32_t ATREC = p.area().recno();
  p.area().go_to(static_cast<std::uint32_t>(GOTORECNO.value().number()));
  if (!p.area().hidden()) return;
  hidden_record_notice(p);
  p.area().go_to(ATREC);
}

}  // namespace qv
