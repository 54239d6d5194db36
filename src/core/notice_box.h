// notice_box.h: a framed box of fixed lines shown over the screen until a key or a time-out,
// for the program's short notices ("already in use", "No active index", the lock failure)
// and the help boxes; and the "already in use" box itself, which the file selection and the
// file menu both show.
//
//   | Step | What                                                                 |
//   |------|----------------------------------------------------------------------|
//   | 1    | the whole screen is remembered (when the box is to be taken away)    |
//   | 2    | the bell, when asked for                                             |
//   | 3    | the frame filled in YELLOWRED, the lines in it, the table text's line |
//   | 4    | `then_colour` made current, when given                               |
//   | 5    | a key wait of `seconds` (0: no limit) that honours no key binding    |
//   | 6    | the screen put back, when asked for                                  |
// Invariants:
//  1. With `restore`, the screen is afterwards exactly as before; the cursor is not moved.
//  2. The box leaves YELLOWRED current unless `then_colour` names another colour.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "quorvel_program.h"
#include "screen_texts.h"

namespace qv {

struct Notice {
  std::string_view frame;  // FRAME or SINGLEBOX
  Box box;
  std::span<const PlacedText> lines;
  double seconds = 0;
  bool bell = false;
  std::string_view then_colour = {};  // empty: YELLOWRED stays current
  bool restore = true;
  // A line of a table's text, drawn in the table's code page (none when its text is empty).
  PlacedText table_text = {};
  int table_code_page = 437;
};

void show_notice(Program& p, const Notice& notice);

// The bell and `why` wrapped in kReasonBox (at most kReasonMostLines lines, then
// kReasonLast), until a key; the screen comes back as it was. The box of an index that
// cannot order a table, and of a table opened read-only.
void reason_notice(Program& p, const std::string& why);

// NAME followed by " already in use" in kInUseBox for up to 15 seconds, in FRAME or
// SINGLEBOX as the caller draws its boxes; `then_colour` as in Notice.
void in_use_notice(Program& p, std::string_view name, std::string_view frame,
                   std::string_view then_colour = {});

// kHiddenLines in kHiddenBox (SINGLEBOX, the bell) for up to 10 seconds, then WHITEBLUE.
void hidden_record_notice(Program& p);

}  // namespace qv
