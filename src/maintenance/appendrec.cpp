// appendrec.cpp: APPENDREC, the full-screen form that adds one record after another.
//
// The j-th field of a page (j = 1..10) has its name at column 1 and its entry at column 13;
// a memo field shows "memo" (empty) or "MEMO" in the enhanced colour and opens the memo box
// on Enter. The texts are YELLOWBLUE.
// Keys in a page: Enter, Down and Right at the end go to the next field, Up to the previous;
// leaving the last field, PgDn, PgUp and Ctrl-End end the page; Esc ends the form after the
// save question. A character field wider than the 67 columns right of the entry column is
// edited through a window that scrolls sideways.
// Invariants:
//  1. The fields are the file's own, in field order, ten to a page; a page never goes back.
//     Each is entered as its value is typed (value_shape): an I, Y, B or F field as a number
//     of its shown width and decimals, a T field as its date-time text.
//  2. Every record starts from the start values: numbers 0, blank text, the empty date,
//     logicals true, memos empty.
//  3. A record is written only at the end of its last page, or after Esc and "Yes".
//  4. On return the whole screen is as it was and the record pointer is on the last record
//     written, or where it was when nothing was written.
//  5. Text is shown and typed in the table's code page (entry_read.h) and written as it
//     stands: a character field does not take a character the table's code page cannot
//     hold (the bell), and the memo box gives its text in the table's already.
#include <algorithm>
#include <string>
#include <vector>

#include "add_record_save.h"
#include "keys.h"
#include "maintenance_commands.h"
#include "maintenance_texts.h"
#include "memo_text_box.h"
#include "screen_functions.h"
#include "table_code_page.h"

namespace qv {

using namespace maintenance_texts;

namespace {

constexpr int kPerPage = 10;
constexpr int kEntryCol = 13;

Value start_value(const FieldInfo& f) {
  switch (f.type) {
    case 'N': return Value::number(0, f.width, f.decimals);
    case 'D': return Value::date(Date());
    case 'L': return Value::logical(true);
    case 'M': return Value::memo("");
    default: return Value::character(std::string(static_cast<std::size_t>(f.width), ' '));
  }
}

// Nines as wide as the field: (width - decimals - 1) of them, a point and the decimals.
std::string number_picture(const FieldInfo& f) {
  if (f.decimals <= 0) return std::string(static_cast<std::size_t>(f.width), '9');
  return std::string(static_cast<std::size_t>(std::max(0, f.width - f.decimals - 1)), '9') + "." +
         std::string(static_cast<std::size_t>(f.decimals), '9');
}

enum class PageEnd { Forward, Esc };

class AddForm {
 public:
  AddForm(Program& p, std::vector<FieldInfo> fields) : p_(p), fields_(std::move(fields)) {}

  // One record's pages; false when the user pressed Esc (the save question is answered).
  bool enter_record() {
    NEWVALUES.clear();
    for (const FieldInfo& f : fields_) NEWVALUES.push_back(start_value(f));
    SAVE = 1;
    const int n = static_cast<int>(fields_.size());
    for (int first = 0; first < n; first += kPerPage) {
      if (run_page(first, std::min(n, first + kPerPage)) == PageEnd::Esc) {
        ask_save();
        return false;
      }
    }
    return true;
  }

  std::vector<Value> NEWVALUES;
  int SAVE = 1;

 private:
  int row_of(int j) const { return kFieldFirstRow + j; }
  int code_page() const { return screen_code_page(p_.area().table()).code_page(); }

  PageEnd run_page(int first, int end) {
    p_.console.clear_rect(5, 1, 24, 79);
    int placed = 0;
    for (int k = first; k < end; ++k) {
      ++placed;
      show_field(k, placed);
      if (p_.console.next_key() == K_PGDN) break;
    }
    int j = 1;
    while (j >= 1 && j <= placed) {
      const int key = edit_field(first + j - 1, j);
      if (key == K_ESC) return PageEnd::Esc;
      if (key == K_PGDN || key == K_PGUP || key == K_CTRL_END) break;
      if (key == K_UP) {
        j = std::max(1, j - 1);
      } else {
        ++j;
      }
    }
    return PageEnd::Forward;
  }

  void show_field(int k, int j) {
    const FieldInfo& f = fields_[static_cast<std::size_t>(k)];
    p_.say(row_of(j), 1, f.name);
    if (f.type == 'M') return show_memo_marker(k, j);
    p_.controls.fields().add(row_of(j), kEntryCol, f.name, &NEWVALUES[static_cast<std::size_t>(k)],
                             picture(f), {}, code_page());
    p_.controls.fields().clear();  // shown; each field is read on its own below
  }

  // The browse's marker: "MEMO" for a memo with text, "memo" for an empty one.
  void show_memo_marker(int k, int j) {
    const bool filled = !NEWVALUES[static_cast<std::size_t>(k)].text().empty();
    p_.console.write(row_of(j), kEntryCol, filled ? "MEMO" : "memo", p_.console.enhanced_attr());
  }

  std::string picture(const FieldInfo& f) const {
    return f.type == 'N' ? number_picture(f) : std::string();
  }

  // Edits field k at place j; returns the key that left it.
  int edit_field(int k, int j) {
    const FieldInfo& f = fields_[static_cast<std::size_t>(k)];
    Value& value = NEWVALUES[static_cast<std::size_t>(k)];
    if (f.type != 'M') {
      p_.controls.fields().add(row_of(j), kEntryCol, f.name, &value, picture(f), {}, code_page());
      return p_.controls.read({"APPENDREC", 0, f.name});
    }
    for (;;) {
      p_.console.set_cursor(row_of(j), kEntryCol);
      const int key = p_.console.wait_state_key({"APPENDREC", 0, f.name});
      if (key == K_ENTER) {
        if (auto text = memo_text_box(p_, f.name, value.text(), "APPENDREC"))
          value = Value::memo(*text);
        p_.colour(p_.S.YELLOWBLUE);
        show_memo_marker(k, j);
        CURSOR(p_.console, "STD");
        return K_ENTER;
      }
      if (key == K_ESC || key == K_UP || key == K_DOWN || key == K_RIGHT || key == K_PGDN ||
          key == K_PGUP || key == K_CTRL_END)
        return key;
    }
  }

  void ask_save() {
    p_.say(kSaveQuestion);
    p_.prompt(kSaveYes);
    p_.prompt(kSaveNo);
    SAVE = p_.controls.menu_to(1, {"APPENDREC", 0, "SAVE"});
  }

  Program& p_;
  std::vector<FieldInfo> fields_;
};

}  // namespace

void APPENDREC(Program& p, ValueArray& COLHEAD) {
  (void)COLHEAD;  // the form takes its fields from the file itself
  ProcFrame frame(p, "APPENDREC");
  SessionState& S = p.S;
  WorkArea& area = p.area();
  const std::uint32_t start = area.recno();
  std::uint32_t written = 0;
  const std::string APPENDSCR = p.console.save_screen_image();
  p.console.clear_screen();
  p.colour(S.YELLOWBLUE);
  p.say(kAddTitle);
  p.say(kAddKeys);
  CURSOR(p.console, "STD");
  std::vector<FieldInfo> fields;  // as their values are typed: I Y B F numbers, T text
  for (const FieldInfo& f : area.table().fields()) fields.push_back(value_shape(f));
  AddForm form(p, std::move(fields));
  bool ESCAPE = false;
  while (!ESCAPE) {
    ESCAPE = !form.enter_record();
    if (form.SAVE == 1) {
      frame.at();
      if (const std::uint32_t recno = save_new_record(p, form.NEWVALUES)) written = recno;
    }
  }
  frame.at();
  area.go_to(written ? written : start);
  p.console.clear_screen();
  p.console.restore_screen_image(APPENDSCR);
  CURSOR(p.console, "OFF");
}

}  // namespace qv
