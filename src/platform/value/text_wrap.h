// text_wrap.h: a text broken into lines of a given width, for messages that must show whole
// (the error line at row 0, the boxes that say why something was refused, the notice of a
// terminal too small for the screen).
//
// Invariants:
//  1. Every line is at most `width` characters; a line breaks after the last blank that
//     fits, the blank itself dropped, or at `width` when a word is longer than the line.
//  2. Joined with the dropped blanks put back, the lines are the text: nothing is cut.
//  3. An empty text is one empty line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

std::vector<std::string> wrap_text(std::string_view text, int width);

}  // namespace qv
