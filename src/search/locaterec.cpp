// locaterec.cpp: LOCATEREC, the locate dialog, and CONTINUE, the search on from the
// current record with the work area's locate condition.
//
// The stored condition (the current file's FileSlot::locate) is the typed text followed by
// the counter call " .AND.NUMRECS(14,35,true)", 14 and 35 being kSearchedCount's place. The
// typed text is compiled once, when the entry is checked; the call is the counter kept here,
// which counts every record examined (its condition is `true`) and draws the count at that
// place: by the locate, and by every continue, over the browse rows (the redraw that follows removes it). Both sides are
// evaluated for every record, as the call would be, at the cost of one cell write instead of
// a call that evaluates a text.
#include <utility>

#include "condition_questions.h"
#include "keys.h"
#include "running_count.h"
#include "screen_functions.h"
#include "search_commands.h"
#include "search_texts.h"
#include "table_code_page.h"

namespace qv {

using namespace search_texts;

namespace {

enum class ScanEnd { Found, EndOfFile, Stopped };

// The stored condition on the current record: the typed one, and the count of one more.
bool holds(const LocateCondition& condition, RecordCounter& count) {
  const bool typed_holds = condition.typed.evaluate_condition();
  count.add();
  return typed_holds;
}

// From the current record on, in the area's order, to the first record where the condition
// holds; Esc stops the scan.
ScanEnd scan_for(Program& p, const LocateCondition& condition) {
  WorkArea& area = p.area();
  if (area.eof()) return ScanEnd::EndOfFile;
  WorkArea::Scan scan(area);
  RecordCounter count(p, kSearchedCount.row, kSearchedCount.col);
  for (std::uint32_t seen = 1; !area.eof(); ++seen) {
    if (holds(condition, count)) return ScanEnd::Found;
    if (stop_requested(p, seen)) return ScanEnd::Stopped;
    area.skip();
  }
  return ScanEnd::EndOfFile;
}

// The typed condition, accepted and compiled; nullopt after Esc or an all-blank entry.
std::optional<LocateCondition> ask_locate_condition(Program& p) {
  TypedCondition typed = ask_typed_condition(p, "LOCATEREC");
  if (typed.end != TypedCondition::End::Typed) return std::nullopt;
  return LocateCondition{typed.text + " .AND.NUMRECS(14,35,true)", std::move(*typed.compiled)};
}

}  // namespace

TypedCondition ask_typed_condition(Program& p, const std::string& procedure,
                                   const std::string& start) {
  for (std::string offered = start;; offered.clear()) {
    offered.resize(254, ' ');
    Value LOCSTRING = Value::character(offered);
    // Typed in the table's code page: its literals compare with the table's bytes.
    p.controls.fields().add(kLocateEntry.row, kLocateEntry.col, "LOCSTRING", &LOCSTRING, "@s40", {},
                            screen_code_page(p.area().table()).code_page());
    const int key = p.controls.read({procedure, 0, "LOCSTRING"});
    std::string typed = LOCSTRING.text();
    typed.resize(254, ' ');
    if (key == K_ESC) return {};
    if (typed.find_first_not_of(' ') == std::string::npos)
      return {TypedCondition::End::Blank, typed, std::nullopt};
    CheckedCondition checked = check_condition(p, typed);
    if (checked.compiled) return {TypedCondition::End::Typed, typed, std::move(checked.compiled)};
    BADCOND(p, checked.reason);
    p.colour(p.S.YELLOWBLAC);
    CURSOR(p.console, "STD");
  }
}

void LOCATEREC(Program& p) {
  ProcFrame frame(p, "LOCATEREC");
  SessionState& S = p.S;
  WorkArea& area = p.area();
  FileSlot& file = p.current_file();
  const Box& box = kLocateBox;
  const Value LOCSCR = SAVEBOX(p.console, box.top, box.left, box.bottom, box.right);
  p.draw_box(S.FRAME, box, S.YELLOWBLAC, true);
  CURSOR(p.console, "STD");
  p.say(kLocateFor);
  frame.at();
  std::optional<LocateCondition> condition = ask_locate_condition(p);
  if (condition) {
    start_running_count(p);
    p.say(kSearched);
    const std::uint32_t ATREC = area.recno();
    CURSOR(p.console, "OFF");
    file.locate = std::move(condition);
    area.go_top();
    frame.at();
    const ScanEnd end = scan_for(p, *file.locate);
    if (end == ScanEnd::EndOfFile) {
      p.console.bell();
      p.say(kLocateMiss);
      p.console.inkey(0);
    }
    if (end == ScanEnd::Found)
      S.SEARCHED = true;
    else
      area.go_to(ATREC);
  }
  p.console.clear_rect(box.top, box.left, box.bottom, box.right);
  RESTBOX(p.console, LOCSCR);
}

void CONTINUE(Program& p) {
  ProcFrame frame(p, "CONTINUE");
  WorkArea& area = p.area();
  const FileSlot& file = p.current_file();
  const std::uint32_t ATREC = area.recno();
  start_running_count(p);
  area.skip();
  if (!file.locate) {
    if (area.eof()) area.go_to(ATREC);
    return;
  }
  frame.at();
  if (scan_for(p, *file.locate) != ScanEnd::Found) area.go_to(ATREC);
}

}  // namespace qv
