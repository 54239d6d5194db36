// entry_read.cpp: placing entry fields and reading them.
#include "entry_read.h"

#include "cell_glyph.h"
#include "control_keys.h"
#include "entry_editor.h"

namespace qv {

namespace {

// A field that would run past the right edge of the screen scrolls within what is left.
EntryEditor editor_for(const Value& v, const std::string& picture, int col) {
  EntryEditor e(v, picture);
  e.limit_window(VideoAdapter::kColumns - col);
  return e;
}

}  // namespace

void EntryRead::add(int row, int col, std::string name, Value* variable, std::string picture,
                    EntryCheck check, int code_page) {
  Field f{row, col, std::move(name), variable, std::move(picture), std::move(check), code_page};
  show(f, editor_for(*f.variable, f.picture, f.col).display());
  fields_.push_back(std::move(f));
}

void EntryRead::show(const Field& f, const std::string& text) {
  console_.write(f.row, f.col, text, console_.enhanced_attr(), f.code_page);
}

EntryRead::Next EntryRead::edit(Field& f, bool first, bool only, const WaitContext& where,
                                int& last_key) {
  EntryEditor editor = editor_for(*f.variable, f.picture, f.col);
  WaitContext here = where;
  here.variable = f.name;
  for (;;) {
    show(f, editor.display());
    console_.set_cursor(f.row, f.col + editor.cursor_column());
    const int key = console_.wait_state_key(here);
    put_back_row0();
    last_key = key;
    const std::optional<int> in_page = key_in_code_page(key, f.code_page);
    if (!in_page) {  // a character the field's code page has no place for
      console_.bell();
      continue;
    }
    const EntryOutcome out = editor.key(*in_page, insert_);
    switch (out) {
      case EntryOutcome::Edited:
      case EntryOutcome::NotMine: continue;
      case EntryOutcome::PastStart:
        if (first) continue;
        break;
      case EntryOutcome::Esc:
        show(f, editor_for(*f.variable, f.picture, f.col).display());
        return Next::End;
      default: break;
    }
    const auto typed = editor.value();
    if (!typed) {  // not a value of the field's type: say so and stay in the field
      refuse(f.variable->is_date() ? "Invalid date" : "Invalid number");
      continue;
    }
    if (f.check && !f.check(*typed)) continue;  // refused: stay in the field
    *f.variable = *typed;
    editor.reformat();
    show(f, editor.display());
    switch (out) {
      case EntryOutcome::Enter:
      case EntryOutcome::Down:
      case EntryOutcome::PastEnd: return Next::Following;
      case EntryOutcome::Up:
        if (!first) return Next::Previous;
        return only ? Next::End : Next::Stay;
      case EntryOutcome::PastStart: return Next::Previous;
      default: return Next::End;  // PgUp, PgDn, Ctrl-End
    }
  }
}

void EntryRead::refuse(std::string_view why) {
  console_.bell();
  if (!row0_) row0_ = console_.save_screen_image();
  std::string text(why);
  text.resize(VideoAdapter::kColumns, ' ');
  console_.write(0, 0, text, console_.standard_attr());
}

void EntryRead::put_back_row0() {
  if (!row0_) return;
  console_.restore_screen_image(*row0_);
  row0_.reset();
}

int EntryRead::read(const WaitContext& where) {
  std::vector<Field> fields;
  fields.swap(fields_);  // the read owns them now; a clear while it runs drops nothing
  int last_key = 0;
  int i = 0;
  const int n = static_cast<int>(fields.size());
  while (i >= 0 && i < n) {
    switch (edit(fields[i], i == 0, n == 1, where, last_key)) {
      case Next::Stay: break;
      case Next::Previous: --i; break;
      case Next::Following: ++i; break;
      case Next::End: i = n; break;
    }
  }
  return last_key;
}

}  // namespace qv
