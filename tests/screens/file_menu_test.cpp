// file_menu_test.cpp: the database file menu of F8: opening into the lowest free area, the
// five-files notice, a file that another station holds, closing current and other files,
// the "not implemented" notice.
#include "browse_texts.h"
#include "dbf_table.h"
#include "files_script.h"
#include "files_texts.h"
#include "session_texts.h"

namespace qv::screens {
namespace {

// Keys and callbacks are only queued by h(), file_menu() and pick(); they play in order once run()
// is called at the end of the test. Locals captured by reference, such as before, are therefore
// filled in during run() and must live until it returns.
TEST_F(FilesTest, MenuBoxPromptsAndEscLeaveEverythingAsItWas) {
  for (const char* n : {"A.DBF", "B.DBF"}) names_table(n, 3);
  open_first(1);
  std::string before;
  h().then([&](const Screen& s) { before = s.dump(); });
  h().keys({K_F8}).then([](const Screen& s) {
    EXPECT_EQ(s.ch(8, 29), 201);
    EXPECT_EQ(s.ch(17, 49), 188);
    EXPECT_TRUE(shows(s, files_texts::kMenuTitle));
    EXPECT_TRUE(shows(s, files_texts::kMenuRule));
    // Each prompt is padded to 19 characters, the inside of the box from column 30 to 48, so the
    // comparison also catches leftovers of the browse beside a shorter prompt.
    const char* prompts[] = {"Open database file ", "Close database file", "Create new db file ",
                             "Change/open index  ", "  Set index off    ", "Create a new index "};
    // The title and its rule take rows 9 and 10, so prompt i stands on row 11 + i and the last one
    // on row 16, just above the bottom border.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.text(11 + i, 30, 19), prompts[i]) << i;
    EXPECT_EQ(s.attr(9, 30), standard_of("gr++/n"));
    // The highlight is checked over the full width of the first prompt, and the prompt below it
    // must have the plain colour: the bar covers one row.
    EXPECT_TRUE(s.attr_run(11, 30, 19, enhanced_of("gr++/n,w+/r+")));
    EXPECT_EQ(s.attr(12, 30), standard_of("gr++/n"));
  });
  // The bar wraps from the first prompt to the last.
  h().keys({K_UP}).then(
      [](const Screen& s) { EXPECT_TRUE(s.attr_run(16, 30, 19, enhanced_of("gr++/n,w+/r+"))); });
  h().keys({K_ESC}).then([&](const Screen& s) {
    // Comparing whole dumps proves that the browse under the menu is restored, not just that the
    // box is gone.
    EXPECT_EQ(s.dump(), before);
    EXPECT_EQ(S().NUMFILES, 1);
    EXPECT_EQ(program().CURRENTFIL(), 1);
  });
  // Esc in the open list and in the close list change nothing either.
  file_menu(1).keys({K_ESC}).then([&](const Screen& s) { EXPECT_EQ(s.dump(), before); });
  file_menu(2).keys({K_ESC}).then([&](const Screen& s) {
    EXPECT_EQ(s.dump(), before);
    EXPECT_EQ(S().NUMFILES, 1);
    // FILES1 holds the names still to be opened, after the head entry in element 1. With A.DBF
    // open, B.DBF is the first of them, in element 2.
    EXPECT_EQ(S().FILES1[2].text(), "B.DBF");
  });
  // A false result means the script ran out while the program was still waiting for a key; a true
  // one would mean that it had ended.
  EXPECT_FALSE(run());
}

// A memo table whose memo file is missing is a failed open here too, not a fault later in
// the browse: the retry question, and Y once the memo file is back opens it.
TEST_F(FilesTest, OpenOfAMemoTableWithoutItsMemoFileAsksRetry) {
  names_table("A.DBF", 2);
  table("M.DBF", {{"NAME", 'C', 8, 0, 0}, {"NOTES", 'M', 10, 0, 0}},
        {{{Value::character("ONE"), Value::memo("text")}}});
  // This rename happens at once, before the program starts, while the one that puts the file back
  // runs inside a callback, when the question is already on the screen.
  std::filesystem::rename(path("M.DBT"), path("KEPT.DBT"));
  open_first(1);
  file_menu(1).keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_NE(s.row(0).find("M.DBT is missing"), std::string::npos) << s.dump();
    EXPECT_NE(s.row(0).find("Retry? (Y/N)"), std::string::npos) << s.dump();
    // The area must still be free while the question waits, or the retry would not find area 2 as
    // the lowest free one.
    EXPECT_FALSE(program().areas.area(2).in_use());
    std::filesystem::rename(path("KEPT.DBT"), path("M.DBT"));
  });
  h().keys({'y'}).then([&](const Screen& s) {
    EXPECT_FALSE(s.contains("Retry?"));
    EXPECT_EQ(S().NUMFILES, 2);
    EXPECT_EQ(S().file_pick(2), "M.DBF");
    // The table must come back with its memo file attached, not merely open without it.
    EXPECT_FALSE(program().areas.area(2).table().memo_path().empty());
  });
  EXPECT_FALSE(run());
}

TEST_F(FilesTest, OpenTakesTheLowestFreeAreaAndTheBrowseStaysOnTheCurrentFile) {
  for (const char* n : {"A.DBF", "B.DBF", "C.DBF", "D.DBF"}) names_table(n, 4);
  // The step down to record 2 gives the browse a position that differs from a fresh start, so the
  // check after the open can tell whether it was kept.
  open_first(2).keys({K_DOWN});
  file_menu(1).then([](const Screen& s) {
    EXPECT_EQ(s.ch(4, 40), 201);
    EXPECT_EQ(s.ch(21, 59), 188);
    EXPECT_TRUE(shows(s, files_texts::kOpenTitle));
    EXPECT_EQ(s.ch(7, 43), 201);
    EXPECT_EQ(s.ch(19, 56), 188);
    EXPECT_EQ(s.attr(7, 43), standard_of("gr+/b"));
    // "EXIT TO DOS" names no table: the list starts with the files.
    EXPECT_EQ(s.text(8, 44, 12), "C.DBF       ");
    EXPECT_EQ(s.text(9, 44, 12), "D.DBF       ");
    EXPECT_EQ(s.text(10, 44, 12), "            ");
  });
  // List row 8 shows FILES1[2], so one step down picks FILES1[3], D.DBF. Taking the second name
  // also shows that the right element is removed, not simply the first.
  h().keys({K_DOWN, K_ENTER}).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kBrowseFile, "A.DBF"));
    EXPECT_EQ(s.text(24, 48, 7), "      2");
    EXPECT_EQ(S().NUMFILES, 3);
    EXPECT_EQ(S().file_pick(3), "D.DBF");
    EXPECT_FALSE(S().has_index(3));
    EXPECT_EQ(S().slot(3).NUMFIELDS, 2);
    EXPECT_EQ(S().slot(3).POSITION, 1u);
    EXPECT_EQ(S().FILES1[1].text(), "EXIT TO DOS");
    EXPECT_EQ(S().FILES1[2].text(), "C.DBF");
    // D.DBF has left the list and nothing follows it: the element no longer holds a character
    // value, while C.DBF keeps its place in element 2.
    EXPECT_FALSE(S().FILES1[3].is_character());
    // Opening into area 3 must not leave that area selected, as the browse goes on working with
    // area 1.
    EXPECT_EQ(program().areas.selected(), 1);
    // equivalent() asks whether both paths lead to the same file, so a different spelling of the
    // path does not matter.
    EXPECT_TRUE(std::filesystem::equivalent(program().areas.area(3).table().path(), path("D.DBF")));
  });
  // Area 2 freed, then the next open goes into it, not into area 4.
  file_menu(2).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, files_texts::kCloseTitle));
    EXPECT_EQ(s.ch(6, 40), 201);
    EXPECT_EQ(s.ch(15, 59), 188);
    EXPECT_EQ(s.ch(8, 43), 201);
    EXPECT_EQ(s.ch(14, 56), 188);
    // The close list has one row for each of the five areas, and free ones stay as blanks. The row
    // number is thus the area number: pick(2) below closes area 2, B.DBF.
    const char* entries[] = {"A.DBF", "B.DBF", "D.DBF", " ", " "};
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(s.text(9 + i, 44, 12), (entries[i] + std::string(12, ' ')).substr(0, 12)) << i;
  });
  pick(2);
  file_menu(1).then([](const Screen& s) {
    EXPECT_EQ(s.text(8, 44, 5), "B.DBF");  // the closed name follows the head entry
    EXPECT_EQ(s.text(9, 44, 5), "C.DBF");
  });
  pick(2).then([&](const Screen&) {
    EXPECT_EQ(S().file_pick(2), "C.DBF");
    EXPECT_TRUE(S().slot_free(4));
    // Three files were open, one was closed and one opened: 3 - 1 + 1 = 3. Area 4 staying free
    // shows that the gap was filled first.
    EXPECT_EQ(S().NUMFILES, 3);
  });
  EXPECT_FALSE(run());
}

TEST_F(FilesTest, WithFiveFilesOpenTheNoticeShowsAndNothingOpens) {
  // Six tables for five areas: F.DBF remains in the list, so the refusal comes from the areas
  // being full and not from having nothing to open.
  for (const char* n : {"A.DBF", "B.DBF", "C.DBF", "D.DBF", "E.DBF", "F.DBF"}) names_table(n, 1);
  open_first(5);
  std::string before;
  int bells = 0;
  h().then([&](const Screen& s) {
    before = s.dump();
    bells = s.bells();
  });
  file_menu(1).then([&](const Screen& s) {
    // bells() counts from the start of the run, so the notice is measured against the count taken
    // just before it.
    EXPECT_EQ(s.bells(), bells + 1);
    EXPECT_EQ(s.ch(9, 30), 218);
    EXPECT_EQ(s.ch(15, 47), 217);
    const char* lines[] = {"You already have", "5 files open.   ", "You must first  ",
                           "close a file to ", "open a new one! "};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.text(10 + i, 31, 16), lines[i]) << i;
    EXPECT_EQ(s.attr(10, 31), standard_of("gr++/r+"));
    EXPECT_EQ(s.wait_limit_ms(), 10000);
  });
  // The notice goes away by itself when its 10000 ms are over; no key is sent.
  h().time_out().then([&](const Screen& s) {
    EXPECT_EQ(s.dump(), before);
    EXPECT_EQ(S().NUMFILES, 5);
    EXPECT_EQ(S().FILES1[2].text(), "F.DBF");
  });
  EXPECT_FALSE(run());
}

TEST_F(FilesTest, AFileAnotherStationHoldsIsReportedAndEveryVariableStays) {
  for (const char* n : {"A.DBF", "B.DBF"}) names_table(n, 1);
  // The exclusive open is made before the program starts and is held through other until a later
  // callback resets it, so the first attempt on B.DBF must fail.
  auto other = DbfTable::open(path("B.DBF"), OpenMode::Exclusive);
  ASSERT_TRUE(other);
  open_first(1);
  std::string before;
  h().then([&](const Screen& s) { before = s.dump(); });
  file_menu(1).keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.ch(10, 25), 218);
    EXPECT_EQ(s.ch(12, 55), 217);
    EXPECT_TRUE(shows(s, kInUseText.row, kInUseText.col, "B.DBF" + std::string(kInUseText.text)));
    EXPECT_EQ(s.attr(11, 26), standard_of("gr++/r+"));
    EXPECT_EQ(s.wait_limit_ms(), 15000);
    EXPECT_TRUE(shows(s, files_texts::kOpenTitle));  // the region under the box only
  });
  h().time_out().then([&](const Screen& s) {
    EXPECT_EQ(s.dump(), before);
    EXPECT_EQ(S().NUMFILES, 1);
    EXPECT_TRUE(S().slot_free(2));
    // The failed open must not use up the name: it stays in the list, which is what lets the same
    // choice succeed further down.
    EXPECT_EQ(S().FILES1[2].text(), "B.DBF");
    EXPECT_FALSE(program().areas.area(2).in_use());
  });
  // Once the other station lets go, the same name opens.
  h().then([&](const Screen&) { other.reset(); });
  file_menu(1).keys({K_ENTER}).then([&](const Screen&) {
    EXPECT_EQ(S().file_pick(2), "B.DBF");
    EXPECT_EQ(S().NUMFILES, 2);
  });
  EXPECT_FALSE(run());
}

TEST_F(FilesTest, ClosingAnotherFileLeavesTheBrowseAndABlankEntryChangesNothing) {
  for (const char* n : {"A.DBF", "B.DBF"}) names_table(n, 3);
  open_first(2).keys({K_DOWN});
  std::string before;
  h().then([&](const Screen& s) { before = s.dump(); });
  file_menu(2);
  // Only areas 1 and 2 are in use, so entry 4 is a blank row; Enter on it must act like Esc.
  pick(4).then([&](const Screen& s) {  // a free area
    EXPECT_EQ(s.dump(), before);
    EXPECT_EQ(S().NUMFILES, 2);
  });
  file_menu(2);
  pick(2).then([&](const Screen& s) {
    EXPECT_EQ(s.dump(), before);
    EXPECT_EQ(S().NUMFILES, 1);
    EXPECT_TRUE(S().slot_free(2));
    // The closed name returns to the list behind the head entry and can be opened again.
    EXPECT_EQ(S().FILES1[2].text(), "B.DBF");
    EXPECT_EQ(program().CURRENTFIL(), 1);
    EXPECT_FALSE(program().areas.area(2).in_use());
    EXPECT_TRUE(program().areas.area(1).in_use());
  });
  EXPECT_FALSE(run());
}

TEST_F(FilesTest, ClosingTheCurrentFileMakesTheLowestOpenAreaCurrent) {
  for (const char* n : {"A.DBF", "B.DBF", "C.DBF"}) names_table(n, 3);
  open_first(3);
  // Switch to area 3 and close it: area 1 becomes current, at its remembered record.
  h().keys({'W', K_DOWN, K_ENTER}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, kBrowseFile, "C.DBF"));
  });
  file_menu(2);
  // Areas 1 and 2 are both still open here; the lower one wins, and NUMFILES drops from 3 to 2.
  pick(3).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kBrowseFile, "A.DBF"));
    EXPECT_EQ(s.text(3, 1, 4), "NAME");
    EXPECT_EQ(program().CURRENTFIL(), 1);
    EXPECT_EQ(S().NUMFILES, 2);
    EXPECT_FALSE(program().areas.area(3).in_use());
    EXPECT_EQ(program().areas.selected(), 1);
    EXPECT_FALSE(S().LEAVE);
  });
  EXPECT_FALSE(run());
}

TEST_F(FilesTest, ClosingTheOnlyFileGoesBackToTheFileSelection) {
  names_table("A.DBF", 3);
  open_first(1);
  file_menu(2);
  pick(1).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, session_texts::kWhichFiles));
    // The closed table is offered again on the selection screen.
    EXPECT_EQ(s.text(9, 9, 5), "A.DBF");
    EXPECT_FALSE(program().areas.area(1).in_use());
  });
  EXPECT_FALSE(run());
}

TEST_F(FilesTest, ClosingAFileGivesItsIndexBackAndTheAreaIsNotTakenForIndexed) {
  for (const char* n : {"A.DBF", "B.DBF", "C.DBF"}) names_table(n, 3);
  index_file("A.DBF", "NAME", "ANAME.NTX");
  past_title();
  choose(3);
  // The same position is chosen twice: A.DBF leaves the list once it is picked, and B.DBF moves up
  // into its place. C.DBF is left unopened for later.
  choose(3);
  edit_mode();
  h().keys({K_ENTER, K_ENTER});  // A.DBF with ANAME.NTX
  no_index();
  // Area 2 current, then area 1 closed and C.DBF opened into it.
  h().keys({'W', K_ENTER});
  file_menu(2);
  pick(1).then([&](const Screen&) {
    EXPECT_FALSE(S().has_index(1));
    // The index name goes back to the list of indexes to choose from. This list has no head entry,
    // so the name lands in element 1.
    EXPECT_EQ(S().INDEXES[1].text(), "ANAME.NTX");
  });
  file_menu(1);
  // A.DBF is back at the front of the list after its close, which makes C.DBF the second entry.
  pick(2).then([&](const Screen&) {
    EXPECT_EQ(S().file_pick(1), "C.DBF");
    // Area 1 had an index under its former table; the new one must not inherit that state.
    EXPECT_FALSE(S().has_index(1));
  });
  // On C.DBF the seek is refused: it has no index.
  h().keys({'W', K_ENTER}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, kBrowseFile, "C.DBF"));
    EXPECT_TRUE(shows(s, kNoActiveIndex));
  });
  h().keys({K_F2}).then(
      [](const Screen& s) { EXPECT_TRUE(shows(s, browse_texts::kNoIndexLines[0])); });
  EXPECT_FALSE(run());
}

TEST_F(FilesTest, CreatingATableIsNotImplemented) {
  names_table("A.DBF", 3);
  open_first(1);
  std::string before;
  int bells = 0;
  h().then([&](const Screen& s) {
    before = s.dump();
    bells = s.bells();
  });
  file_menu(3).then([&](const Screen& s) {
    EXPECT_EQ(s.bells(), bells + 1);
    EXPECT_EQ(s.ch(11, 30), 218);
    EXPECT_EQ(s.ch(14, 50), 217);
    EXPECT_TRUE(shows(s, files_texts::kNotImplementedLines[0]));
    EXPECT_TRUE(shows(s, files_texts::kNotImplementedLines[1]));
    EXPECT_EQ(s.wait_limit_ms(), 10000);
  });
  // A key ends this notice before its time limit, where the five-files notice above was left to
  // time out.
  h().keys({K_ENTER}).then([&](const Screen& s) { EXPECT_EQ(s.dump(), before); });
  EXPECT_FALSE(run());
}

}  // namespace
}  // namespace qv::screens
