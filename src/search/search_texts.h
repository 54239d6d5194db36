// search_texts.h: the texts and boxes of the locate (F3) and seek (F2) dialogs. The code
// draws from here and the screen tests read what they expect from here.
//
// Invariants:
//  1. Every text is code page 437 bytes, written as it stands (trailing blanks included).
//  2. An entry's place holds an empty text; the entry field is drawn there.
#pragma once

#include "screen_texts.h"

namespace qv::search_texts {

// LOCATEREC: the condition entry, then the running count after kSearched, then the miss.
inline constexpr Box kLocateBox{7, 5, 19, 70};
inline constexpr PlacedText kLocateFor{9, 16, "Locate for  (enter entire string) "};
inline constexpr PlacedText kLocateEntry{10, 12, ""};
inline constexpr PlacedText kSearched{14, 17, "RECORDS SEARCHED: "};
inline constexpr PlacedText kSearchedCount{14, 35, ""};
inline constexpr PlacedText kLocateMiss{15, 16, "NO MATCHING RECORD FOUND <RETURN>"};

// SEEKREC: the key's first 40 characters under kIndexedOn, the prompt of the key's type,
// the entry, then the miss over kSeekEsc.
inline constexpr Box kSeekBox{7, 15, 15, 60};
inline constexpr PlacedText kSeekIndexedOn{8, 16, "File indexed on "};
inline constexpr PlacedText kSeekKey{9, 16, ""};
inline constexpr PlacedText kSeekValuePrompt{11, 16, "Enter the value to seek on: "};  // N, D
inline constexpr PlacedText kSeekStringPrompt{11, 16, "Enter string to seek on: "};
inline constexpr PlacedText kSeekEntry{12, 16, ""};
inline constexpr PlacedText kSeekEsc{14, 16, "<ESC> aborts seek"};
inline constexpr PlacedText kSeekMiss{14, 16, "No matching record found <RETURN>"};

}  // namespace qv::search_texts
