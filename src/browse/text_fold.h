// text_fold.h: a table's bytes without regard to case, in its code page, for the find.
//
// The fold of a byte is the byte of its letter's small form in the same code page, when the
// page holds that form; every other byte folds to itself. The small forms known are those
// of the Latin, Greek and Cyrillic letters the code pages of the driver table hold.
// Invariants:
//  1. fold(b) == b for every byte without a capital letter; folding twice is folding once.
//  2. The table of a code page is worked out once (ScreenCodePage gives the letters).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qv {

using FoldTable = std::array<unsigned char, 256>;

const FoldTable& fold_table(int code_page);
// `text` folded, byte by byte.
std::string folded(std::string_view text, const FoldTable& fold);
// True when `text` holds `folded_needle` (already folded) without regard to case.
bool holds_folded(std::string_view text, std::string_view folded_needle, const FoldTable& fold);
// The small form of a Unicode letter, or the letter itself.
char32_t small_letter(char32_t c);

}  // namespace qv
