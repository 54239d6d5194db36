// browse_texts.h: the texts and boxes the browse's own keys draw: the refusal of a seek
// without an index, the notice for a memo too long for the memo box, and the status display
// of the browse screen's last row. The code draws from here and the screen tests read what
// they expect from here.
//
// Invariants:
//  1. Every text is code page 437 bytes, written as it stands (trailing blanks included).
//  2. The status display's numbers start at kStatusNumbers and the deleted mark never starts
//     left of kDeletedMark's column.
#pragma once

#include <array>

#include "screen_texts.h"

namespace qv::browse_texts {

// F2 or Shift-F2 on a file without an index, for up to 15 seconds.
inline constexpr Box kNoIndexBox{10, 30, 14, 49};
inline constexpr auto kNoIndexLines = std::to_array<PlacedText>({
    {11, 31, "  No active index"},
    {12, 31, " Cannot do a seek"},
    {13, 31, "     <RETURN>"},
});

// A memo longer than the memo box takes, until a key: "RECORD " n ", FIELD " NAME
// ": A MEMO OF " n " BYTES." on the first line, kMemoLimit and the limit kMemoLimitTail on
// the second.
inline constexpr Box kMemoTooLongBox{10, 7, 14, 72};
inline constexpr PlacedText kMemoRecord{11, 9, "RECORD "};
inline constexpr std::string_view kMemoField = ", FIELD ";
inline constexpr std::string_view kMemoOf = ": A MEMO OF ";
inline constexpr std::string_view kMemoBytes = " BYTES.";
inline constexpr PlacedText kMemoLimit{12, 9, "THE MEMO BOX TAKES AT MOST "};
inline constexpr std::string_view kMemoLimitTail = " BYTES; IT IS LEFT AS IT IS.";
inline constexpr PlacedText kMemoContinue{13, 9, "<RETURN> TO CONTINUE"};

// The status display: the record number, "/", the record count, the deleted mark.
inline constexpr PlacedText kStatusNumbers{24, 48, ""};
inline constexpr std::string_view kStatusOf = "/";
inline constexpr PlacedText kDeletedMark{24, 70, "DELETED"};

}  // namespace qv::browse_texts
