// record_lock.cpp: LOCKED and the write of one field under the record lock.
#include "record_lock.h"

#include <algorithm>
#include <vector>

#include "memo_editor.h"
#include "notice_box.h"
#include "screen_functions.h"
#include "table_code_page.h"

namespace qv {

namespace {

void lock_failure_box(Program& p) {
  show_notice(p, {.frame = p.S.SINGLEBOX,
                  .box = kLockFailureBox,
                  .lines = kLockFailureLines,
                  .bell = true,
                  .then_colour = p.S.WHITEBLUE});
  CURSOR(p.console, "OFF");
}

// The value as one line of the changed-meanwhile box: a memo's first line, any value cut
// to the box's width.
std::string box_line(const Value& v, std::size_t width) {
  std::string text = v.is_memo() ? memo_text_from_stored(v.text()) : v.display_text();
  text = text.substr(0, std::min(text.find('\n'), width));
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return text;
}

void changed_meanwhile_box(Program& p, const Value& now, std::span<const PlacedText> head) {
  // The stored text in the table's code page, as the browse shows it.
  const std::string value = box_line(now, kChangedMeanwhileWidth);
  if (head.empty()) head = kChangedMeanwhileHead;
  std::vector<PlacedText> lines(head.begin(), head.end());
  if (head.data() == kChangedMeanwhileHead.data()) lines.push_back(kChangedMeanwhileTail);
  show_notice(p, {.frame = p.S.SINGLEBOX,
                  .box = kChangedMeanwhileBox,
                  .lines = lines,
                  .bell = true,
                  .then_colour = p.S.WHITEBLUE,
                  .table_text = {kChangedMeanwhileValue.row, kChangedMeanwhileValue.col, value},
                  .table_code_page = screen_code_page(p.area().table()).code_page()});
  CURSOR(p.console, "OFF");
}

}  // namespace

bool LOCKED(Program& p) { return p.area().lock_record(); }

bool write_under_lock(Program& p, const std::string& name, const Value& value,
                      const Value& shown_before_edit) {
  const FieldWrite write[] = {{name, value, shown_before_edit}};
  return write_record_under_lock(p, write, std::nullopt) == LockedWrite::Written;
}

LockedWrite write_record_under_lock(Program& p, std::span<const FieldWrite> fields,
                                    std::optional<MarkWrite> mark,
                                    std::span<const PlacedText> head) {
  ProcFrame frame(p, "EDITREC");
  SessionState& S = p.S;
  frame.at();
  if (!LOCKED(p)) {
    lock_failure_box(p);
    return LockedWrite::Refused;
  }
  Value now;
  {
    LockRelease hold(p.area());
    // The lock read the record again: this is what the file holds, and nobody can change
    // it until the lock goes.
    WorkArea& area = p.area();
    bool same = true;
    if (mark && area.deleted() != mark->expected) {
      now = Value::character(area.deleted() ? "DELETED" : "NOT DELETED");
      same = false;
    }
    for (std::size_t i = 0; same && i < fields.size(); ++i) {
      now = area.field(fields[i].name);
      same = now == fields[i].expected;
    }
    if (same) {
      p.colour(S.YELLOWBLUE);
      p.say(kLockedMark);
      p.colour(S.WHITEBLUE);
      p.console.refresh();
      frame.at();
      for (const FieldWrite& f : fields) area.replace(f.name, f.value);
      if (mark && mark->value != area.deleted()) {
        if (mark->value)
          area.delete_record();
        else
          area.recall();
      }
      area.table().sync();  // on the disk before the screen shows it written
      return LockedWrite::Written;
    }
  }
  changed_meanwhile_box(p, now, head);
  return LockedWrite::ChangedMeanwhile;
}

}  // namespace qv
