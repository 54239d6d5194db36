// entry_read.h: entry fields placed on the screen and the read that edits them.
//
// add() places a field over a variable and shows its value at once in the enhanced colour;
// read() lets the user edit the pending fields one after another and then drops them.
//
// Moving in a read (confirm is on: typing past the end of a field never leaves it):
//
//   | Key                         | Effect                                            |
//   |-----------------------------|---------------------------------------------------|
//   | Enter, Down, Right at end   | next field; from the last one the read ends        |
//   | Up                          | previous field; a read of one field ends; on the   |
//   |                             | first of several fields nothing happens            |
//   | Left at start               | previous field; on the first one nothing happens   |
//   | PgUp, PgDn, Ctrl-End        | the read ends                                      |
//   | Esc                         | the read ends; the field being edited keeps its    |
//   |                             | variable's value, unchecked                        |
//   | F1 (bound)                  | the binding runs with (procedure, line, variable)  |
//
// Invariants:
//  1. A field's variable changes only when the field is left by a key other than Esc, and
//     only after its check accepted the typed value; a field that the user never reached
//     keeps its variable as it was.
//  2. The check sees the value typed, not yet stored; when it refuses, or the text is not a
//     value of the field's type (a date such as 02/30/24), the cursor stays in the field.
//     A text that is no value of its type also sounds the bell and says so on row 0
//     ("Invalid date", "Invalid number") until the next key, which puts the screen back.
//  3. read() returns the key that ended it, which is also the console's last key; a read
//     without fields returns 0 at once.
//  4. A field that would run past the screen's right edge is shown through a window up to
//     that edge, scrolling sideways as with "@S".
//  5. After read() no field is pending; clear() drops them without reading (the console's
//     screen clear does so through the hook that Controls installs).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "value.h"

namespace qv {

// Accepts or refuses the value typed into a field when the user tries to leave it.
using EntryCheck = std::function<bool(const Value& typed)>;

class EntryRead {
 public:
  explicit EntryRead(Console& console) : console_(console) {}

  // A field at (row, col) over `variable`, which must outlive the read. `name` is the
  // variable's name, handed to the help binding. A field of `code_page` holds text in that
  // page (a table's): it is drawn in it, and a typed character is taken as its byte there,
  // or refused with the bell where the page has none (cell_glyph.h).
  void add(int row, int col, std::string name, Value* variable, std::string picture = {},
           EntryCheck check = {}, int code_page = 437);
  int read(const WaitContext& where = {});
  void clear() { fields_.clear(); }
  int pending() const { return static_cast<int>(fields_.size()); }

  // The insert mode, shared by every field and kept from one read to the next.
  bool insert_mode() const { return insert_; }
  void set_insert_mode(bool on) { insert_ = on; }

 private:
  struct Field {
    int row, col;
    std::string name;
    Value* variable;
    std::string picture;
    EntryCheck check;
    int code_page;
  };
  enum class Next { Stay, Previous, Following, End };

  void show(const Field& f, const std::string& text);
  Next edit(Field& f, bool first, bool only, const WaitContext& where, int& last_key);
  void refuse(std::string_view why);
  void put_back_row0();

  Console& console_;
  std::vector<Field> fields_;
  bool insert_ = false;
  std::optional<std::string> row0_;  // the screen under a refusal message on row 0
};

}  // namespace qv
