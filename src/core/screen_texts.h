// screen_texts.h: the fixed texts of the program's screens: the title logo and credits, the
// version line, the two help boxes, and the boxes and texts the core draws for every command
// (the notice boxes, the memo box, the index line of the browse). Each command folder keeps
// the texts of its own dialogs in a catalogue of the same kind (`<folder>_texts.h`); the code
// draws from these and the screen tests read what they expect from them.
//
// Invariants:
//  1. Every text is code page 437 bytes, written as it stands (trailing blanks included).
//  2. Logo lines on rows 1 to 14 start at column 0 and are padded with blanks up to the
//     hanging letters at columns 52 to 79; rows 15 to 24 hold only the hanging letters, from
//     column 52. Only the box characters 218, 196, 191, 179, 192, 217 and blanks are used.
//  3. Credit lines fit between column 13 and the hanging letters (at most 39 characters).
//  4. A PlacedText whose text goes with a variable part (a name, a count) holds the fixed part
//     alone; the code writes the two together at the text's place, in the order its comment
//     gives. Rows and columns are 0-based.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace qv {

struct PlacedText {
  int row;
  int col;
  std::string_view text;
};

// The corners of a box.
struct Box {
  int top;
  int left;
  int bottom;
  int right;
};

extern const std::array<PlacedText, 24> kLogo;
extern const std::array<std::string_view, 5> kCredits;  // rows 19 to 23, column 13
inline constexpr std::string_view kVersionLine =
    "Quorvel file editor for dBase III files  version 1.0";

extern const std::array<PlacedText, 21> kHelpLines;  // column 11, the letters' column 48
extern const std::array<PlacedText, 19> kCursorHelpLines;  // column 8
inline constexpr Box kHelpBox{4, 10, 23, 70};
inline constexpr Box kCursorHelpBox{2, 7, 24, 66};

// CONDHELP (F1 in a condition or index key entry): the title and the file's name on kTitle,
// its fields under kFieldsHead, kFieldsPerRow a row of kFieldColumns columns each from
// kFieldsCol (at most kFieldRows rows, the last slot then saying how many more), the fixed
// lines of the kind, the examples under kExamplesHead, kResume.
namespace condition_help {
inline constexpr Box kBox{2, 4, 22, 75};
inline constexpr PlacedText kConditionTitle{3, 6, "Writing a condition for "};
inline constexpr PlacedText kKeyTitle{3, 6, "Writing an index key for "};
inline constexpr PlacedText kFieldsHead{4, 6, "Fields:"};
inline constexpr int kFieldsRow = 5;
inline constexpr int kFieldsCol = 8;
inline constexpr int kFieldRows = 6;
inline constexpr int kFieldsPerRow = 3;
inline constexpr int kFieldColumns = 22;
inline constexpr std::string_view kMoreFields = "... ";  // then the count and " more"
inline constexpr auto kConditionLines = std::to_array<PlacedText>({
    {12, 6, "Compare:  =  <>  #  <  <=  >  >=     $  text found in text"},
    {13, 6, "Join:     .AND.  .OR.  .NOT.  ( )    text goes in quotes"},
});
inline constexpr auto kKeyLines = std::to_array<PlacedText>({
    {12, 6, "A key is one text, number or date made of the fields:"},
    {13, 6, "+ joins texts; STR(number, width) and DTOS(date) make texts"},
});
inline constexpr PlacedText kExamplesHead{14, 6, "Examples:"};
inline constexpr int kExamplesRow = 15;
inline constexpr int kExamplesCol = 8;
inline constexpr int kMaxExamples = 5;
inline constexpr PlacedText kResume{21, 6, "<RETURN> To resume"};
}  // namespace condition_help

// A file another program holds: its name, then this text.
inline constexpr Box kInUseBox{10, 25, 12, 55};
inline constexpr PlacedText kInUseText{11, 26, " already in use"};

// A record lock refused.
inline constexpr Box kLockFailureBox{10, 25, 14, 55};
inline constexpr auto kLockFailureLines = std::to_array<PlacedText>({
    {11, 27, "RECORD LOCKED BY ANOTHER."},
    {12, 27, "TRY AGAIN LATER."},
    {13, 27, "<RETURN> TO CONTINUE"},
});
// The field changed by another station while it was edited: the two head lines, the stored
// value at kChangedMeanwhileValue (cut to kChangedMeanwhileWidth), the last line.
inline constexpr Box kChangedMeanwhileBox{9, 7, 14, 72};
inline constexpr auto kChangedMeanwhileHead = std::to_array<PlacedText>({
    {10, 9, "ANOTHER STATION CHANGED THIS FIELD WHILE YOU EDITED IT."},
    {11, 9, "NOTHING WAS WRITTEN. IT HOLDS NOW:"},
});
inline constexpr PlacedText kChangedMeanwhileValue{12, 9, ""};
inline constexpr std::size_t kChangedMeanwhileWidth = 62;
inline constexpr PlacedText kChangedMeanwhileTail{
    13, 9, "<RETURN> TO CONTINUE, THEN EDIT IT AGAIN IF NEED BE."};
// The lock taken for a write, on the browse's status line.
inline constexpr PlacedText kLockedMark{24, 60, "LOCKED"};

// Why an index cannot order a table, or a table opens read-only (reason_notice): the reason
// wrapped into lines from row kTop + 1, column kLeft + 2, at most kReasonMostLines of them, a
// blank line, then kReasonLast; the box grows down to hold them.
inline constexpr Box kReasonBox{9, 25, 0, 78};  // bottom: from the lines
inline constexpr std::size_t kReasonMostLines = 10;
inline constexpr std::string_view kReasonLast = "<RETURN>";

// The memo box: the field's name after kMemoTitle; the editor's window inside it.
inline constexpr Box kMemoBox{4, 5, 20, 74};
inline constexpr PlacedText kMemoTitle{5, 7, "Memo: "};
inline constexpr PlacedText kMemoKeys{19, 7,
                                      "<Ctrl-W> saves the memo     <ESC> leaves it unchanged"};

// The browse screen's frame: the file's name after kBrowseFile, the status display after
// kBrowseRecord.
inline constexpr PlacedText kBrowseFile{23, 1, "File: "};
inline constexpr PlacedText kBrowseRecord{24, 40, "Record: "};
inline constexpr PlacedText kBrowseHelpKey{24, 1, "<F1> HELP"};
// The browse's index line: the key after kIndexedOn, or kNoActiveIndex.
inline constexpr PlacedText kIndexedOn{23, 20, "INDEXED ON: "};
inline constexpr PlacedText kNoActiveIndex{23, 20, "NO ACTIVE INDEX"};
// G or a seek that reaches a record the browse's filter hides, until a key or 10 seconds;
// the browse stays where it was.
inline constexpr Box kHiddenBox{10, 18, 14, 62};
inline constexpr auto kHiddenLines = std::to_array<PlacedText>({
    {11, 20, "THAT RECORD IS HIDDEN BY THE FILTER (F9)."},
    {13, 20, "<RETURN> TO CONTINUE"},
});
// The browse's private sort in the index text's place: the field's name after kSortedOn,
// then kSortedDescending when it runs downwards; kFilterMark while a filter is set.
inline constexpr PlacedText kSortedOn{23, 20, "SORTED ON: "};
inline constexpr std::string_view kSortedDescending = " DESCENDING";
inline constexpr PlacedText kFilterMark{23, 63, "FILTER"};

}  // namespace qv
