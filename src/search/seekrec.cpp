// seekrec.cpp: SEEKREC, the seek and soft seek dialog over the active index.
//
//   | Key's values | Field                                                           |
//   |--------------|-----------------------------------------------------------------|
//   | numbers      | "9999999999.99999"                                              |
//   | dates        | a date, MM/DD/YY                                                |
//   | anything else| 250 characters through "@s40", sought without trailing blanks  |
// The value is asked in the type the index gives its keys, whatever the key's text looks
// like: a key that is a date field, VAL(SUBSTR(...)) or val(code) holds numbers or dates,
// and a text typed for it could never match.
#include "index_order.h"
#include "keys.h"
#include "notice_box.h"
#include "screen_functions.h"
#include "search_commands.h"
#include "search_texts.h"
#include "table_code_page.h"

namespace qv {

using namespace search_texts;

namespace {

// The value of the entry, in the type of the key's values.
Value blank_seek_value(char FIELDTYPE) {
  if (FIELDTYPE == 'N') return Value::number(0, 16, 5);
  if (FIELDTYPE == 'D') return Value::date(Date());
  return Value::character(std::string(250, ' '));
}

void ask_value(Program& p, char FIELDTYPE, Value& SEEKVALUE) {
  const int row = kSeekEntry.row, col = kSeekEntry.col;
  if (FIELDTYPE == 'N') {
    p.say(kSeekValuePrompt);
    p.controls.fields().add(row, col, "SEEKVALUE", &SEEKVALUE, "9999999999.99999");
  } else if (FIELDTYPE == 'D') {
    p.say(kSeekValuePrompt);
    p.controls.fields().add(row, col, "SEEKVALUE", &SEEKVALUE);
  } else {
    p.say(kSeekStringPrompt);
    // Typed in the table's code page, as its keys hold their text.
    p.controls.fields().add(row, col, "SEEKVALUE", &SEEKVALUE, "@s40", {},
                            screen_code_page(p.area().table()).code_page());
  }
}

Value without_trailing_blanks(const Value& v) {
  std::string s = v.text();
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return Value::character(s);
}

// A seek that lands on a record the browse's filter hides goes on in index order to the
// first record the filter shows, when its key still matches what was sought (the next one
// at all, for a soft seek). False when there is none: only hidden records hold the key. A
// private sort order walks in another order than the index, so there it stops at once.
bool past_hidden(WorkArea& area, const Value& sought, bool soft) {
  IndexOrder* index = index_order(area);
  if (!index || area.view_order()) return false;
  const std::string found = index->key_of_buffer();
  area.skip(1);
  if (area.eof()) return false;
  if (soft) return true;
  const std::string key = index->key_of_buffer();
  if (sought.is_character()) return key.compare(0, sought.text().size(), sought.text()) == 0;
  return key == found;
}

}  // namespace

void SEEKREC(Program& p, bool SOFT_SEEK) {
  ProcFrame frame(p, "SEEKREC");
  SessionState& S = p.S;
  WorkArea& area = p.area();
  const Box& box = kSeekBox;
  const Value SEEKSCR = SAVEBOX(p.console, box.top, box.left, box.bottom, box.right);
  const std::string INDEX_KEY = index_key(area);
  p.draw_box(S.FRAME, box, S.YELLOWBLAC, true);
  p.say(kSeekIndexedOn);
  p.say(kSeekKey.row, kSeekKey.col, INDEX_KEY.substr(0, 40));
  p.say(kSeekEsc);
  const IndexOrder* index = index_order(area);
  const char FIELDTYPE = index ? index->key_type() : 'C';
  CURSOR(p.console, "STD");
  Value SEEKVALUE = blank_seek_value(FIELDTYPE);
  ask_value(p, FIELDTYPE, SEEKVALUE);
  frame.at();
  if (p.controls.read({"SEEKREC", 0, "SEEKVALUE"}) == K_ESC) {
    p.console.clear_rect(box.top, box.left, box.bottom, box.right);
    RESTBOX(p.console, SEEKSCR);
    return;
  }
  // Text was typed in the table's code page: it is sought as it stands.
  if (SEEKVALUE.is_character()) SEEKVALUE = without_trailing_blanks(SEEKVALUE);
  const std::uint32_t ATREC = area.recno();
  frame.at();
  seek(area, SEEKVALUE, SOFT_SEEK);
  // The index knows nothing of the browse's filter.
  if (area.hidden() && !past_hidden(area, SEEKVALUE, SOFT_SEEK)) {
    hidden_record_notice(p);
    area.go_to(ATREC);
  } else if (area.eof()) {
    p.console.bell();
    p.say(kSeekMiss);
    p.console.inkey(0);
    area.go_to(ATREC);
  } else {
    S.SEARCHED = true;
  }
  CURSOR(p.console, "OFF");
  p.console.clear_rect(box.top, box.left, box.bottom, box.right);
  RESTBOX(p.console, SEEKSCR);
}

}  // namespace qv
