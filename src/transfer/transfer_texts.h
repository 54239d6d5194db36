// transfer_texts.h: the texts and boxes of COPYREC's dialogs (the transfer menu, the copy and
// the append in the large box) and of the scope and condition questions that the
// maintenance and search folders ask too. The code draws from here and the screen tests read
// what they expect from here (screen_texts.h, invariant 4, for the texts that go with a name
// or a count).
//
// Invariants:
//  1. Every text is code page 437 bytes, written as it stands (trailing blanks included).
//  2. Everything but the transfer menu lies inside kLargeBox; kSavedRegion covers both.
//  3. An entry's place holds an empty text; the entry field is drawn there.
#pragma once

#include <array>

#include "screen_texts.h"

namespace qv::transfer_texts {

// COPYREC: the menu, then the large box with the transfer, then the common ending.
inline constexpr Box kSavedRegion{5, 9, 23, 72};
inline constexpr Box kMenuBox{10, 27, 14, 59};
inline constexpr auto kMenuItems = std::to_array<PlacedText>({
    {11, 28, "  Copy records to a file  "},
    {12, 28, "Append records from a file"},
    {13, 28, "       Abort              "},
});
inline constexpr Box kLargeBox{5, 9, 23, 72};
inline constexpr PlacedText kEscAborts{22, 10, "<ESC> aborts "};
inline constexpr PlacedText kDone{21, 52, "Done <RETURN>"};

// The name entry of both transfers, on kNameRow, and a name refused: the message on row 20,
// kNameContinue's text under it, then kNameArea cleared.
inline constexpr int kNameRow = 8;
inline constexpr int kNameRefusedRow = 20;
inline constexpr std::string_view kNameContinue = "<RETURN> to continue.";
inline constexpr Box kNameArea{8, 11, 21, 71};

// The copy: name entry at kCopyEntry; the name, then kCopyInUse or kCopyOverwrite (with Yes
// and No), at kCopyMessageCol of row 20; No clears kCopyQuestionArea.
inline constexpr PlacedText kCopyTitle{6, 27, "Copy records to a new file"};
inline constexpr PlacedText kCopyTo{8, 11, "Copy to "};
inline constexpr PlacedText kCopyEntry{8, 20, ""};
inline constexpr PlacedText kCopyNameHelp{9, 19, "Enter a file name (NO EXTENSION) "};
inline constexpr PlacedText kCopyBlankAborts{10, 19, "(A blank file name aborts copy procedure)"};
inline constexpr int kCopyMessageCol = 19;
inline constexpr std::string_view kCopyInUse = " is in use.  Try another name! ";
inline constexpr PlacedText kCopyOverwrite{20, 19, " already exists.  Overwrite? "};
inline constexpr PlacedText kCopyOverwriteYes{20, 60, "Yes"};
inline constexpr PlacedText kCopyOverwriteNo{20, 65, "No "};
inline constexpr Box kCopyQuestionArea{8, 11, 20, 71};
inline constexpr PlacedText kCopyScopeTitle{11, 28, "Condition: (Choose one)"};
inline constexpr auto kCopyScopeItems = std::to_array<PlacedText>({
    {12, 29, "FOR"},
    {12, 34, "WHILE"},
    {12, 41, "NEXT"},
    {12, 47, "ALL"},
});
inline constexpr std::string_view kCopyConditionPrompt = "Enter condition:";
inline constexpr PlacedText kRecordsCopied{22, 37, "Records copied"};
inline constexpr PlacedText kCopiedCount{22, 29, ""};
inline constexpr PlacedText kCopyStopped{20, 19, "Stopped: no file written."};

// The append: name entry at kAppendEntry; the name, then kAppendNoFile, at kAppendMessageCol
// of row 20; a refusal or a stop at kAppendEnd, the count of records after the stop's text.
inline constexpr PlacedText kAppendTitle{6, 27, "Append records from a new file"};
inline constexpr PlacedText kAppendFrom{8, 11, "Append from "};
inline constexpr PlacedText kAppendEntry{8, 24, ""};
inline constexpr PlacedText kAppendNameHelp{9, 19, "Enter a file name (NO EXTENSION)"};
inline constexpr PlacedText kAppendBlankAborts{10, 19,
                                               "A blank file name aborts the append procedure."};
inline constexpr int kAppendMessageCol = 11;
inline constexpr std::string_view kAppendNoFile = " does not exist.  Try another file! ";
inline constexpr PlacedText kAppendScopeTitle{11, 28, "Condition: (CHOOSE ONE)"};
inline constexpr auto kAppendScopeItems = std::to_array<PlacedText>({
    {12, 29, "FOR"},
    {12, 34, "ALL"},
});
inline constexpr std::string_view kAppendConditionPrompt = "Enter condition: ";
inline constexpr PlacedText kRecordsAppended{17, 37, "Records appended"};
inline constexpr PlacedText kAppendedCount{17, 29, ""};
inline constexpr PlacedText kAppendInUse{
    20, 11, "The file is in use by another program: nothing appended."};
inline constexpr PlacedText kAppendLocked{20, 11, "The file is locked by another: "};
inline constexpr PlacedText kAppendStopped{20, 11, "Stopped: "};
inline constexpr std::string_view kOneAppended = " record appended.";  // after the count
inline constexpr std::string_view kManyAppended = " records appended.";
// Records whose values do not fit the current file: the count, then the first reason
// ("2 records not appended: QTY does not fit N(5)").
inline constexpr PlacedText kAppendSkipped{19, 11, ""};
inline constexpr std::string_view kOneNotAppended = " record not appended: ";
inline constexpr std::string_view kManyNotAppended = " records not appended: ";

// The scope and condition questions: the scope menu's items on kScopeRow, the condition prompt at kConditionPrompt's place and
// its entry under it; the count entry after kHowMany.
inline constexpr int kScopeRow = 12;
inline constexpr PlacedText kConditionPrompt{14, 32, ""};
inline constexpr PlacedText kConditionEntry{15, 20, ""};
inline constexpr PlacedText kHowMany{14, 27, "How many records? "};
inline constexpr PlacedText kHowManyEntry{14, 46, ""};

// BADCOND, for 15 seconds.
inline constexpr Box kBadConditionBox{10, 33, 14, 49};
inline constexpr auto kBadConditionLines = std::to_array<PlacedText>({
    {11, 34, " Invalid entry "},
    {12, 34, " Try again."},
    {13, 34, " <RETURN>"},
});
// The reason, under the lines, from two columns inside the widened box, broken into lines
// of at most this width.
inline constexpr int kBadConditionReasonRow = 14;
inline constexpr int kBadConditionReasonWidth = 60;
// NOEXT: the name under the text; the box stays. Its text ends a column short of the frame.
inline constexpr Box kNoExtensionBox{11, 23, 14, 56};
inline constexpr PlacedText kNoExtension{12, 24, "Do not include the extension in "};
inline constexpr PlacedText kNoExtensionName{13, 33, ""};

}  // namespace qv::transfer_texts
