// maintenance_texts.h: the texts and boxes of the add form (F6) and of the delete and recall
// dialog (F7) with its backup, pack and zap questions. The code draws from here and the
// screen tests read what they expect from here (screen_texts.h, invariant 4, for the texts
// that go with a name, a word or a count).
//
// Invariants:
//  1. Every text is code page 437 bytes, written as it stands (trailing blanks included).
//  2. A text in two forms (deleting, recalling) has both here, the deleting one first.
//  3. An entry's place holds an empty text; the entry field is drawn there.
#pragma once

#include <array>

#include "screen_texts.h"

namespace qv::maintenance_texts {

// APPENDREC: the j-th field of a page on row kFieldFirstRow + j, its name at column 1.
inline constexpr PlacedText kAddTitle{1, 27, "Add new records"};
inline constexpr PlacedText kAddKeys{3, 14, "<ESC> Ends append   <PGDWN> For next page of fields"};
inline constexpr int kFieldFirstRow = 4;
inline constexpr PlacedText kSaveQuestion{20, 1,
                                          "Should I save any entered data for this record? "};
inline constexpr PlacedText kSaveYes{20, 50, "Yes"};
inline constexpr PlacedText kSaveNo{20, 55, "No "};

// A record of the add form whose lock is refused.
inline constexpr Box kSaveLockBox{10, 18, 14, 61};
inline constexpr PlacedText kSaveLock1{11, 20, "CANNOT SAVE THE RECORD: ANOTHER STATION"};
inline constexpr PlacedText kSaveLock2{12, 20, "HOLDS THE LOCK THAT IT NEEDS."};
inline constexpr PlacedText kTryAgain{13, 20, "Try again? "};
inline constexpr PlacedText kTryAgainYes{13, 31, "Yes"};
inline constexpr PlacedText kTryAgainNo{13, 36, "No "};

// DELETREC, in the full-screen box.
inline constexpr Box kDeleteBox{0, 0, 24, 79};
inline constexpr PlacedText kDeleteTitle{3, 27, "Record deletion/recall procedure"};
inline constexpr PlacedText kDeleteOrRecall{5, 2, "Delete or recall records? "};
inline constexpr PlacedText kDelete{5, 28, "Delete"};
inline constexpr PlacedText kRecall{5, 36, "Recall"};
inline constexpr PlacedText kBackupQuestion{
    7, 2, "Would you like the deleted records copied to a backup file? "};
inline constexpr PlacedText kBackupYes{7, 62, "Yes"};
inline constexpr PlacedText kBackupNo{7, 67, "No "};
inline constexpr PlacedText kEscAborts{23, 2, "<ESC> aborts"};
inline constexpr PlacedText kMarkForDeletion{5, 10, "Mark for deletion"};
inline constexpr PlacedText kBlankOut{6, 10, "Blank out record "};
inline constexpr auto kDeleteHeads = std::to_array<PlacedText>({
    {8, 27, "Delete records from the file"},
    {8, 27, "Recall records from the file"},
});
inline constexpr PlacedText kScopeTitle{10, 28, "Condition: (Choose one)"};
inline constexpr auto kDeleteScopeItems = std::to_array<PlacedText>({
    {12, 29, "For"},
    {12, 34, "While"},
    {12, 41, "Next"},
    {12, 47, "All(zap)"},
});
inline constexpr PlacedText kRecallAll{12, 47, "All "};  // the last item when recalling
inline constexpr std::string_view kConditionPrompt = "Enter condition:";
inline constexpr PlacedText kZapQuestion{14, 27, "ZAP file? "};
inline constexpr PlacedText kZapYes{14, 38, "Yes"};
inline constexpr PlacedText kZapNo{14, 43, "No "};

// The counters, as wide as count_width: the records changed on kActedRow after as many blanks
// and two more, then the label; the records looked at on kProcessedRow, "/" after the width,
// the records in the file after it, then kProcessedLabel.
inline constexpr PlacedText kActedRow{17, 2, ""};
inline constexpr auto kActedLabels = std::to_array<std::string_view>({
    "Records deleted",
    "Records recalled",
});
inline constexpr PlacedText kProcessedRow{18, 2, ""};
inline constexpr std::string_view kOf = "/";
inline constexpr std::string_view kProcessedLabel = "Records processed";

// The end: "Finished " VERB kFinishTail, or "Stopped " VERB " by <ESC> after " N kFinishTail.
inline constexpr auto kVerbs = std::to_array<std::string_view>({"deleting", "recalling"});
inline constexpr PlacedText kFinished{14, 2, "Finished "};
inline constexpr PlacedText kStopped{14, 2, "Stopped "};
inline constexpr std::string_view kStoppedAfter = " by <ESC> after ";
inline constexpr std::string_view kFinishTail = " records.  <RETURN> to continue";

// A record (or the backup file's append) whose lock is refused: the first line names it.
inline constexpr Box kDeleteLockBox{10, 25, 14, 57};
inline constexpr PlacedText kRecordLocked{11, 27, "RECORD LOCKED BY ANOTHER."};
inline constexpr PlacedText kBackupLocked{11, 27, "BACKUP FILE LOCKED BY ANOTHER."};
inline constexpr auto kCannotChange = std::to_array<PlacedText>({
    {12, 27, "CANNOT DELETE. TRY AGAIN LATER."},
    {12, 27, "CANNOT RECALL. TRY AGAIN LATER."},
});
inline constexpr PlacedText kLockContinue{13, 27, "<RETURN> TO CONTINUE"};

// The backup file: the name entry at kBackupNameEntry, the drive at kDriveEntry; an empty
// name refused in NOEXT's box (transfer_texts.h); the full name, then kBackupOverwrite.
inline constexpr Box kBackupQuestionLine{7, 2, 7, 71};  // blanked for the name prompt
inline constexpr PlacedText kBackupName{7, 2, "Enter backup file name "};
inline constexpr PlacedText kBackupNameEntry{7, 26, ""};
inline constexpr PlacedText kDrive{9, 2, "What drive? "};
inline constexpr PlacedText kDriveEntry{9, 15, ""};
inline constexpr PlacedText kBackupNeedsName{12, 24, "The backup file needs a name."};
inline constexpr PlacedText kBackupOverwrite{20, 19, " already exists.  Overwrite? "};
inline constexpr PlacedText kBackupOverwriteYes{20, 60, "Yes"};
inline constexpr PlacedText kBackupOverwriteNo{20, 65, "No "};

// The pack offer, and a pack or zap refused: "Cannot " VERB kCannotUseTail, kIsUsing under.
inline constexpr PlacedText kPackQuestion{12, 2, "Would you like to pack the file now? "};
inline constexpr PlacedText kPackYes{12, 39, "Yes"};
inline constexpr PlacedText kPackNo{12, 44, "No "};
inline constexpr PlacedText kPacking{9, 2, "Packing..."};
inline constexpr PlacedText kCannotUse{9, 2, "Cannot "};
inline constexpr std::string_view kCannotUseTail = " the file now because another user/station";
inline constexpr PlacedText kIsUsing{10, 2, "is using the file."};
inline constexpr std::string_view kPackVerb = "pack";
inline constexpr std::string_view kZapVerb = "zap";

}  // namespace qv::maintenance_texts
