// files_texts.h: the texts and boxes of the file and view commands' dialogs: the file menu
// and its items, SWITCH, GOTOREC and the choosing screen of REARRANGE. The code draws from
// here and the screen tests read what they expect from here (screen_texts.h, invariant 4,
// for the texts that go with a name).
//
// Invariants:
//  1. Every text is code page 437 bytes, written as it stands (trailing blanks included).
//  2. A list's window lies inside its box, which lies inside the dialog's box.
#pragma once

#include <array>

#include "screen_texts.h"

namespace qv::files_texts {

// The file menu (F8): title, rule, then the six items one row each from kMenuFirstItem.
inline constexpr Box kMenuBox{8, 29, 17, 49};
inline constexpr PlacedText kMenuTitle{9, 30, "Database File Menu "};
inline constexpr PlacedText kMenuRule{10, 30, "-------------------"};
inline constexpr auto kMenuItems = std::to_array<PlacedText>({
    {11, 30, "Open database file "},
    {12, 30, "Close database file"},
    {13, 30, "Create new db file "},
    {14, 30, "Change/open index  "},
    {15, 30, "  Set index off    "},
    {16, 30, "Create a new index "},
});

// Item 3.
inline constexpr Box kNotImplementedBox{11, 30, 14, 50};
inline constexpr auto kNotImplementedLines = std::to_array<PlacedText>({
    {12, 31, "Not implemented yet"},
    {13, 31, "    <Return>       "},
});

// Item 1: the open list, or the notice when five files are open.
inline constexpr Box kFiveFilesBox{9, 30, 15, 47};
inline constexpr auto kFiveFilesLines = std::to_array<PlacedText>({
    {10, 31, "You already have"},
    {11, 31, "5 files open.   "},
    {12, 31, "You must first  "},
    {13, 31, "close a file to "},
    {14, 31, "open a new one! "},
});
inline constexpr Box kOpenBox{4, 40, 21, 59};
inline constexpr PlacedText kOpenTitle{6, 42, "Open which file?"};
inline constexpr Box kOpenListBox{7, 43, 19, 56};
inline constexpr Box kOpenList{8, 44, 18, 55};

// Item 2.
inline constexpr Box kCloseBox{6, 40, 15, 59};
inline constexpr PlacedText kCloseTitle{7, 42, "Close which file?"};
inline constexpr Box kCloseListBox{8, 43, 14, 56};
inline constexpr Box kCloseList{9, 44, 13, 55};

// Item 4.
inline constexpr Box kIndexBox{4, 40, 21, 59};
inline constexpr PlacedText kIndexTitle{6, 42, "Use which index?"};
inline constexpr Box kIndexListBox{7, 43, 19, 56};
inline constexpr Box kIndexList{8, 44, 18, 55};

// Item 6: the name (entry at kNameEntry), the key (entry at kKeyEntry), the build. A refusal
// of the name goes on kNameRefusalRow, one of the key on kKeyRefusalRow, from kDialogText's
// column; the overwrite question is the file's name, then kOverwrite, then Yes and No.
inline constexpr Box kCreateIndexBox{3, 10, 20, 60};
inline constexpr PlacedText kNameQuestion{4, 11, "What would you like the index file called?"};
inline constexpr PlacedText kNameEntry{5, 23, ""};
inline constexpr PlacedText kNoExtension{6, 11, "(Do not include the extension)"};
inline constexpr int kNameRefusalRow = 7;
inline constexpr std::string_view kNoName = "The index file needs a name.";
inline constexpr std::string_view kOpenElsewhere = " is open elsewhere.";  // after the name
inline constexpr PlacedText kOverwrite{8, 11, " already exists.  Overwrite? "};
inline constexpr PlacedText kOverwriteYes{8, 52, "Yes"};
inline constexpr PlacedText kOverwriteNo{8, 57, "No "};
inline constexpr PlacedText kKeyQuestion{9, 11, "Enter the string representing the index key:"};
inline constexpr PlacedText kIndexOn{10, 11, "Index on: "};
inline constexpr PlacedText kKeyEntry{10, 22, ""};
inline constexpr int kKeyRefusalRow = 11;
inline constexpr std::string_view kNoKey = "The index needs a key.";
inline constexpr std::string_view kKeyType = "The key must give text, a number or a date.";
inline constexpr std::string_view kKeyNotExpression = "The key is not an expression of this file.";
// "Indexing " FILE " on ", the key's first 48 characters, " to " INDEXFILE.
inline constexpr PlacedText kIndexing{13, 11, "Indexing "};
inline constexpr std::string_view kIndexingOn = " on ";
inline constexpr PlacedText kIndexingKey{14, 11, ""};
inline constexpr PlacedText kIndexingTo{15, 11, " to "};
inline constexpr PlacedText kIndexingDone{17, 11, "Indexing complete.  <RETURN> "};

// SWITCH (W): the other four areas' files in the list.
inline constexpr Box kSwitchBox{8, 33, 15, 46};
inline constexpr PlacedText kSwitchTitle{9, 34, " Change to: "};
inline constexpr PlacedText kSwitchRule{10, 34, "------------"};
inline constexpr Box kSwitchList{11, 34, 14, 45};

// GOTOREC (G): the box is as many columns wider than kGotoBox as the entry has digits
// beyond six; the entry is at kGotoEntry.
inline constexpr Box kGotoBox{11, 26, 15, 47};  // right: plus the entry's digits
inline constexpr auto kGotoLines = std::to_array<PlacedText>({
    {12, 28, "Enter the record number"},
    {13, 28, "that you would like to"},
    {14, 28, "be positioned at: "},
});
inline constexpr PlacedText kGotoEntry{14, 47, ""};
// GOTOREC on a file without records: this notice until a key, then back.
inline constexpr Box kGotoEmptyBox{11, 24, 14, 55};
inline constexpr auto kGotoEmptyLines = std::to_array<PlacedText>({
    {12, 26, "The file has no records."},
    {13, 26, "<RETURN>"},
});

// REARRANGE (F5): two panels, the pick list in the left one, the n-th name taken at row
// kChosenFirst.row + (n - 1) div 3, column kChosenFirst.col + 13 x (n mod 3).
inline constexpr Box kChoosePanel{1, 1, 21, 38};
inline constexpr Box kChosenPanel{1, 40, 21, 79};
inline constexpr PlacedText kChooseTitle{2, 9, "Choose fields to display"};
inline constexpr PlacedText kChooseDone{3, 8, "(Choose done when finished)"};
inline constexpr PlacedText kChosenTitle{2, 53, "Fields chosen"};
inline constexpr Box kChooseList{5, 13, 19, 26};
inline constexpr PlacedText kChosenFirst{5, 42, ""};
inline constexpr PlacedText kNoMoreRoom{20, 42, "No more room: choose DONE"};
// The rearranged browse's key line.
inline constexpr PlacedText kViewKeys{
    1, 1, "<RETURN> Allows editing of that field     <ESC> Returns to full fields"};

}  // namespace qv::files_texts
