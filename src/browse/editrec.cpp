// editrec.cpp: EDITREC, the in-place edit of the highlighted field.
//
// Steps of an edit:
//   1. NEWVALUE := the field's value; an entry field over the highlighted cell (where the
//      browse left the cursor; a number in a wider column over its digits at the cell's
//      right), no picture; read it.
//   2. Esc, or a value equal to the one read: nothing is written, nothing is locked.
//      Text is shown and typed in the table's code page (entry_read.h): its bytes go back
//      as they were stored, and a typed character the page cannot hold is refused with
//      the bell.
//   3. Otherwise LOCKED(): on success, and when the field still holds the value the entry
//      started from, "LOCKED" shows at row 24, column 60 while the field alone is written
//      into the record as it is now (the lock read it again), then the lock is released
//      and the indicator removed. A refused lock, or a field another station changed
//      meanwhile, shows its box until a key and the value typed is dropped.
//   4. The right-arrow key goes into the keyboard buffer after an ended entry (not after a
//      refused write), so the highlight moves one column on.
//   5. The result tells whether the write changed the record's key in the area's index,
//      that is moved it in the browse order (the dispatcher then has all rows read again).
// Invariants:
//  1. The record lock is never left held when EDITREC returns or a fault leaves it.
//  2. At the end of file (an empty table) Enter does nothing: there is no record to write.
#include <algorithm>

#include "browse_commands.h"
#include "browse_control.h"
#include "index_order.h"
#include "keys.h"
#include "record_lock.h"
#include "screen_functions.h"
#include "table_code_page.h"

namespace qv {

namespace {

// Where the entry starts: the cursor, at the cell's left. A number stands at the right of a
// column wider than itself (the heading is longer), so its entry goes over its digits there.
int entry_column(Program& p, const Value& stored, const std::string& EDITFIELD) {
  const int col = p.console.cursor_col();
  if (!stored.is_number()) return col;
  const int width = static_cast<int>(stored.display_text().size());
  return col + std::max(0, browse_column_width(stored, "", EDITFIELD) - width);
}

// The current record's key in the area's index, "" without one.
std::string order_key(Program& p) {
  IndexOrder* order = index_order(p.area());
  return order ? order->key_of_buffer() : std::string();
}

}  // namespace

void journal_edit(Program& p, const std::string& name, const Value& before) {
  WorkArea& area = p.area();
  const bool deleted = area.deleted();
  p.S.undo.add(
      {area.table().path(), area.recno(), deleted, deleted, {{name, before, area.field(name)}}});
}

bool EDITREC(Program& p, const std::string& EDITFIELD) {
  ProcFrame frame(p, "EDITREC");
  SessionState& S = p.S;
  // An empty table (or the end of file) has no record to edit: nothing to enter, nothing
  // to lock.
  if (p.area().eof()) return false;
  frame.at();
  WorkArea& area = p.area();
  if (area.table().fields()[static_cast<std::size_t>(area.field_index(EDITFIELD))].type == 'M') {
    edit_memo(p, EDITFIELD);  // reads the memo only when the box can hold it
    return false;
  }
  const Value stored = area.field(EDITFIELD);
  // The entry holds the table's bytes, drawn and typed in its code page.
  const int code_page = screen_code_page(p.area().table()).code_page();
  Value NEWVALUE = stored;
  CURSOR(p.console, "STD");
  p.controls.fields().add(p.console.cursor_row(), entry_column(p, stored, EDITFIELD), "NEWVALUE",
                          &NEWVALUE, {}, {}, code_page);
  const int key = p.controls.read({"EDITREC", 0, "NEWVALUE"});
  bool moved = false;
  if (key != K_ESC && !(NEWVALUE == stored)) {
    const Value& typed = NEWVALUE;
    const std::string key_before = order_key(p);
    // Refused because another station changed the field: the record read under the lock
    // may stand elsewhere in the order now.
    if (!write_under_lock(p, EDITFIELD, typed, stored)) return order_key(p) != key_before;
    moved = order_key(p) != key_before;
    journal_edit(p, EDITFIELD, stored);
    p.colour(S.WHITEBLUE);
    p.say(kLockedMark.row, kLockedMark.col, std::string(kLockedMark.text.size(), ' '));
  }
  p.console.push_keys({K_RIGHT});
  CURSOR(p.console, "OFF");
  return moved;
}

}  // namespace qv
