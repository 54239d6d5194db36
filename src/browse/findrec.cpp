// findrec.cpp: FINDREC ("/"), the find of a text in the records of the browse.
//
// Steps:
//   1. kFindBox asks the text, the last one looked for offered again (so "/" Enter finds the
//      next); Esc or an empty text: nothing happens.
//   2. From the record after the current one, in the browse's order (index, sort, filter),
//      to the last; then, with kFindWrapped on row 0, from the first record up to and
//      including the current one. A record holds the text when any character or memo field
//      holds it without regard to case (text_fold.h), in the table's code page.
//   3. Found: the browse moves there. Nothing holds it: the bell and kFindMissBox, and the
//      record stays. Esc during the scan: the record stays, without a message.
// Invariants:
//  1. The text is typed in the table's code page and compared as its bytes.
//  2. Nothing is written; memo texts are read only for memo fields that hold a text.
#include <vector>

#include "browse_commands.h"
#include "browse_texts.h"
#include "keys.h"
#include "notice_box.h"
#include "running_count.h"
#include "screen_functions.h"
#include "table_code_page.h"
#include "text_fold.h"

namespace qv {

using namespace browse_texts;

namespace {

enum class FindEnd { Found, NotFound, Stopped };

struct Needle {
  std::string text;  // folded
  const FoldTable& fold;
  std::vector<int> texts, memos;  // the character and memo fields
};

bool record_holds(DbfTable& t, const Needle& n) {
  for (const int i : n.texts)
    if (holds_folded(t.field_bytes(i), n.text, n.fold)) return true;
  for (const int i : n.memos)
    if (t.memo_has_text(i) && holds_folded(t.memo_text(i), n.text, n.fold)) return true;
  return false;
}

// The typed text, trimmed; empty after Esc.
std::string ask_text(Program& p) {
  SessionState& S = p.S;
  std::string offered = S.FINDTEXT;
  offered.resize(kFindWidth, ' ');
  Value FINDTEXT = Value::character(offered);
  p.draw_box(S.FRAME, kFindBox, S.YELLOWBLAC, true);
  p.say(kFindPrompt);
  CURSOR(p.console, "STD");
  p.controls.fields().add(kFindEntry.row, kFindEntry.col, "FINDTEXT", &FINDTEXT, {}, {},
                          screen_code_page(p.area().table()).code_page());
  const int key = p.controls.read({"FINDREC", 0, "FINDTEXT"});
  CURSOR(p.console, "OFF");
  if (key == K_ESC) return {};
  std::string typed = FINDTEXT.text();
  typed.erase(typed.find_last_not_of(' ') + 1);
  return typed;
}

FindEnd scan(Program& p, const Needle& needle, std::uint32_t ATREC) {
  WorkArea& area = p.area();
  WorkArea::Scan read_ahead(area);
  bool wrapped = false;
  for (std::uint32_t seen = 1;; ++seen) {
    if (area.eof()) {
      if (wrapped) return FindEnd::NotFound;
      wrapped = true;
      area.go_top();
      if (area.eof()) return FindEnd::NotFound;
      p.colour(p.S.YELLOWBLUE);
      p.say(kFindWrapped);
      p.S.FINDNOTE = true;
    }
    if (record_holds(area.table(), needle)) return FindEnd::Found;
    if (wrapped && area.recno() == ATREC) return FindEnd::NotFound;
    if (stop_requested(p, seen)) return FindEnd::Stopped;
    area.skip();
  }
}

}  // namespace

void FINDREC(Program& p) {
  ProcFrame frame(p, "FINDREC");
  SessionState& S = p.S;
  WorkArea& area = p.area();
  const Value FINDSCR =
      SAVEBOX(p.console, kFindBox.top, kFindBox.left, kFindBox.bottom, kFindBox.right);
  frame.at();
  const std::string typed = ask_text(p);
  RESTBOX(p.console, FINDSCR);
  if (typed.empty()) return;
  S.FINDTEXT = typed;
  DbfTable& t = area.table();
  const FoldTable& fold = fold_table(screen_code_page(t).code_page());
  Needle needle{folded(typed, fold), fold, {}, {}};
  for (int i = 0; i < t.field_count(); ++i) {
    const char type = t.fields()[static_cast<std::size_t>(i)].type;
    if (type == 'C') needle.texts.push_back(i);
    if (type == 'M') needle.memos.push_back(i);
  }
  const std::uint32_t ATREC = area.recno();
  const bool at_end = area.eof();
  frame.at();
  if (!at_end) area.skip();
  const FindEnd end = scan(p, needle, at_end ? 0 : ATREC);
  if (end == FindEnd::Found) return;
  area.go_to(ATREC);
  if (end == FindEnd::NotFound)
    show_notice(p, {.frame = S.SINGLEBOX,
                    .box = kFindMissBox,
                    .lines = kFindMissLines,
                    .seconds = 10,
                    .bell = true,
                    .then_colour = S.WHITEBLUE});
}

}  // namespace qv
