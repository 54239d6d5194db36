// sortcol.cpp: SORTCOL (S), the browse ordered by the field under the highlight.
//
// The order is the area's view order (sort_order.h): built in memory from the table, no
// file written anywhere; the index, if any, stays open and goes on following every change.
// S on the column the browse is sorted on upwards sorts it downwards, and the other way
// round; S on another column sorts upwards by it. F8's index choices and "index off" end it.
// Invariants:
//  1. The highlighted record stays current; the rows are read again around it.
//  2. A memo column is refused with the bell and kSortMemoBox; nothing changes.
#include <memory>

#include "browse_commands.h"
#include "browse_texts.h"
#include "browse_view.h"
#include "notice_box.h"
#include "sort_order.h"

namespace qv {

using namespace browse_texts;

void SORTCOL(Program& p, const std::string& EDITFIELD) {
  ProcFrame frame(p, "SORTCOL");
  WorkArea& area = p.area();
  if (EDITFIELD.empty()) return;
  const int field = area.field_index(EDITFIELD);
  if (area.table().fields()[static_cast<std::size_t>(field)].type == 'M') {
    show_notice(p, {.frame = p.S.SINGLEBOX,
                    .box = kSortMemoBox,
                    .lines = kSortMemoLines,
                    .seconds = 10,
                    .bell = true,
                    .then_colour = p.S.WHITEBLUE});
    return;
  }
  const auto* now = dynamic_cast<const SortOrder*>(area.view_order());
  const bool descending = now != nullptr && now->field() == field && !now->descending();
  const std::uint32_t ATREC = area.recno();
  const bool at_end = area.eof();
  frame.at();
  area.set_view_order(std::make_unique<SortOrder>(area.table(), field, descending));
  if (!at_end) area.go_to(ATREC);
  draw_index_text(p);
}

}  // namespace qv
