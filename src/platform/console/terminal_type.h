// terminal_type.h: whether the terminal named by TERM can show the full screen.
//
// The screen needs a terminal type that terminfo knows and that can place the cursor
// (terminfo's cup). TERM unset, a type without a terminfo entry and one such as "dumb" are
// refused in words that name TERM and the fix.
// Invariants:
//  1. Nothing is written to the terminal: the entry is looked up with an error slot, so
//     terminfo prints nothing, and released again.
//  2. A refusal names TERM and its value, says what is wrong and how to set it right.
#pragma once

#include <optional>
#include <string>

namespace qv {

// The reason the terminal of TERM cannot show the screen; nothing when it can.
std::optional<std::string> terminal_refusal();

}  // namespace qv
