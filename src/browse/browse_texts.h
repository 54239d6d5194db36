// browse_texts.h: the texts and boxes the browse's own keys draw: the refusal of a seek
// without an index, the notice for a memo too long for the memo box, the filter, find, sort
// and undo dialogs, and the status display of the browse screen's last row. The code draws from here and the screen tests read what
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

// F9, in the locate's box (search_texts.h) with this title over the condition entry.
inline constexpr PlacedText kFilterFor{9, 16, "Show only the records for which (empty: all) "};

// "/": the text asked in this box; a miss says so until a key or 10 seconds; a find that
// went round the end says so on row 0 until the next key.
inline constexpr Box kFindBox{10, 14, 14, 65};
inline constexpr PlacedText kFindPrompt{11, 16, "Find the text (any case):"};
inline constexpr PlacedText kFindEntry{12, 16, ""};
inline constexpr int kFindWidth = 48;
inline constexpr Box kFindMissBox{10, 25, 14, 55};
inline constexpr auto kFindMissLines = std::to_array<PlacedText>({
    {11, 27, "TEXT NOT FOUND IN ANY RECORD."},
    {13, 27, "<RETURN> TO CONTINUE"},
});
inline constexpr PlacedText kFindWrapped{0, 1,
                                         "SEARCH WENT ROUND THE END: ON FROM THE FIRST RECORD"};

// S on a memo column, until a key or 10 seconds.
inline constexpr Box kSortMemoBox{10, 20, 14, 60};
inline constexpr auto kSortMemoLines = std::to_array<PlacedText>({
    {11, 22, "A MEMO FIELD CANNOT BE SORTED ON."},
    {13, 22, "<RETURN> TO CONTINUE"},
});

// U with nothing to take back in the current file, until a key or 10 seconds; and the
// head of the changed-meanwhile box (screen_texts.h) when the record changed since.
inline constexpr Box kNoUndoBox{10, 20, 14, 60};
inline constexpr auto kNoUndoLines = std::to_array<PlacedText>({
    {11, 22, "NO CHANGE OF THIS FILE TO TAKE BACK."},
    {13, 22, "<RETURN> TO CONTINUE"},
});
inline constexpr auto kUndoChangedLines = std::to_array<PlacedText>({
    {10, 9, "ANOTHER STATION CHANGED THIS RECORD SINCE YOUR CHANGE."},
    {11, 9, "NOTHING WAS TAKEN BACK. IT HOLDS NOW:"},
    {13, 9, "<RETURN> TO CONTINUE"},
});

// The status display: the record number, "/", the record count, the deleted mark.
inline constexpr PlacedText kStatusNumbers{24, 48, ""};
inline constexpr std::string_view kStatusOf = "/";
inline constexpr PlacedText kDeletedMark{24, 70, "DELETED"};

}  // namespace qv::browse_texts
