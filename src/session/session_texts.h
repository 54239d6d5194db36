// session_texts.h: the texts and boxes of the session's own screens: the title screen, the
// start of a pass, the file selection with its index question, and the browse screen's key
// line. The logo, the credits and the version line are the core's (screen_texts.h). The code
// draws from here and the screen tests read what they expect from here (screen_texts.h,
// invariant 4, for the texts that go with a name or a number).
//
// Invariants:
//  1. Every text is code page 437 bytes, written as it stands (trailing blanks included).
//  2. A list's window lies inside its box.
#pragma once

#include <array>

#include "screen_texts.h"

namespace qv::session_texts {

// The title screen: the credits one a row from kCredit's place.
inline constexpr PlacedText kTitleContinue{16, 16, "<RETURN> to continue"};
inline constexpr PlacedText kCredit{19, 13, ""};

// The start of a pass.
inline constexpr Box kPassBox{1, 1, 25, 79};
inline constexpr PlacedText kVersion{3, 5, kVersionLine};
inline constexpr PlacedText kScanning{5, 5, "Scanning directory..."};

// The file selection: "Area " n ": " on every second row from kArea's place, the n-th name
// picked at kPicked's column of its row.
inline constexpr PlacedText kWhichFiles{5, 5, "Which file(s) would you like to edit? "};
inline constexpr Box kFileListBox{6, 7, 22, 22};
inline constexpr Box kFileList{7, 9, 21, 20};
inline constexpr PlacedText kArea{7, 30, "Area "};
inline constexpr std::string_view kAreaColon = ": ";
inline constexpr PlacedText kPicked{7, 38, ""};
inline constexpr Box kSelectionArea{4, 2, 23, 78};  // cleared once the files are picked

// The index question for each file picked: the name after kUseIndex.
inline constexpr Box kQuestionLine{5, 5, 5, 70};
inline constexpr PlacedText kUseIndex{5, 5, "Would you like to use an index for "};
inline constexpr PlacedText kUseIndexYes{5, 54, "Yes"};
inline constexpr PlacedText kUseIndexNo{6, 54, "No "};
inline constexpr PlacedText kChooseIndex{7, 5, "Choose your index file: "};
inline constexpr Box kIndexListBox{8, 7, 23, 22};
inline constexpr Box kIndexList{9, 9, 22, 20};
// No index file in the directory; the box stays for the next question to cover.
inline constexpr Box kNoIndexBox{8, 7, 12, 22};
inline constexpr auto kNoIndexLines = std::to_array<PlacedText>({
    {9, 8, "No index files"},
    {10, 8, "available."},
    {11, 8, "<RETURN>"},
});

// The browse screen's key line, and the warning when the table's locks stay on this machine.
inline constexpr PlacedText kBrowseKeys{
    1, 1, "<RETURN> Allows editing of that field     <ESC> Ends edit session"};
inline constexpr PlacedText kLocalLocks{24, 12, "LOCKS STAY ON THIS MACHINE"};

}  // namespace qv::session_texts
