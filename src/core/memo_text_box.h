// memo_text_box.h: the memo box: a memo's text edited in a box over the screen, for the
// field edit of the browse and for the add form alike.
//
// The box (kMemoBox, FRAME in YELLOWBLAC) shows the field's name on its first row, the text
// in 13 lines of 68 columns, and the keys under it: Ctrl-W saves, Esc leaves without saving.
// Invariants:
//  1. What the box covered is put back after Ctrl-W and after Esc.
//  2. The cursor is on (standard shape) when it returns; the colour is YELLOWBLAC.
//  3. The text is shown and edited in the current table's code page (memo_editor.h): its
//     bytes go back as they were stored, and a typed character that code page cannot hold
//     is refused with the bell.
#pragma once

#include <optional>
#include <string>

#include "quorvel_program.h"

namespace qv {

// Edits `stored` (a memo as the file stores it) under the name `name`; the text to store
// when the user saved a changed text, else nullopt. `procedure` is handed to the help key.
std::optional<std::string> memo_text_box(Program& p, const std::string& name,
                                         const std::string& stored, const std::string& procedure);

}  // namespace qv
