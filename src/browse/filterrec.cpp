// filterrec.cpp: FILTERREC (F9), the filter of the browse: only the records for which a
// typed condition holds are shown, in the current order.
//
// Steps:
//   1. The locate's box with kFilterFor as its title; the condition entry and its checks are
//      the locate's (ask_typed_condition), the current filter's text offered.
//   2. Esc: nothing changes. An empty entry: the filter goes. A condition: it becomes the
//      area's filter (WorkArea::set_filter), and when the current record is one it hides,
//      the browse moves to the next record it shows, else to the last one.
//   3. Row 23 says FILTER while a filter is set (draw_index_text).
// Invariants:
//  1. The condition is compiled once, against the current area; the filter holds the
//     compiled form, never the text, and evaluates it with that area selected.
//  2. The filter goes with the table (closed, reopened for a pack), like a locate condition.
#include <memory>

#include "browse_commands.h"
#include "browse_texts.h"
#include "browse_view.h"
#include "screen_functions.h"
#include "search_commands.h"
#include "search_texts.h"

namespace qv {

using namespace browse_texts;

namespace {

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Selects an area while it lives, and the one selected before again when it goes.
class Selected {
 public:
  Selected(WorkAreas& areas, int n) : areas_(areas), before_(areas.selected()) { areas.select(n); }
  ~Selected() { areas_.select(before_); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  WorkAreas& areas_;
  int before_;
};

// On a record the filter hides: the next one it shows, else the last one.
void settle(WorkArea& area) {
  if (!area.hidden()) return;
  area.skip();
  if (area.eof()) area.go_bottom();
}

}  // namespace

void FILTERREC(Program& p) {
  ProcFrame frame(p, "FILTERREC");
  SessionState& S = p.S;
  WorkArea& area = p.area();
  FileSlot& file = p.current_file();
  const Box& box = search_texts::kLocateBox;
  const Value FILTSCR = SAVEBOX(p.console, box.top, box.left, box.bottom, box.right);
  p.draw_box(S.FRAME, box, S.YELLOWBLAC, true);
  CURSOR(p.console, "STD");
  p.say(kFilterFor);
  frame.at();
  TypedCondition typed =
      ask_typed_condition(p, "FILTERREC", area.filtered() ? file.filter_text : std::string());
  CURSOR(p.console, "OFF");
  if (typed.end == TypedCondition::End::Blank) {
    area.set_filter(nullptr);
    file.filter_text.clear();
  } else if (typed.end == TypedCondition::End::Typed) {
    auto condition = std::make_shared<Expression>(std::move(*typed.compiled));
    // RECNO(), DELETED() and the like read the selected area: the filter's own, also when a
    // command walks this area with another one selected (a copy's target).
    const int own = p.areas.selected();
    area.set_filter([condition, own, &areas = p.areas] {
      const Selected as_own(areas, own);
      return condition->evaluate_condition();
    });
    file.filter_text = trimmed(typed.text);
    frame.at();
    settle(area);
  }
  p.console.clear_rect(box.top, box.left, box.bottom, box.right);
  RESTBOX(p.console, FILTSCR);
  draw_index_text(p);
}

}  // namespace qv
