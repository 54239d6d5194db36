// selection_test.cpp: picking tables and indexes, files held by other programs, opening.
#include <fstream>

#include "colour_text.h"
#include "dbf_table.h"
#include "program_harness.h"

namespace qv::screens {
namespace {

std::uint8_t standard(const char* colour) { return parse_colour_text(colour).standard; }

TEST_F(ProgramTest, PickedNamesShowBesideTheirAreasAndLeaveTheList) {
  for (const char* n : {"A.DBF", "B.DBF", "C.DBF"}) names_table(n, 1);
  past_title();
  choose(4).then([](const Screen& s) {  // B.DBF picked first
    EXPECT_EQ(s.text(7, 38, 5), "B.DBF");
    EXPECT_TRUE(s.attr_run(7, 38, 5, standard("w+/b")));
    EXPECT_EQ(s.text(9, 9, 5), "A.DBF");
    EXPECT_EQ(s.text(10, 9, 5), "C.DBF");
    EXPECT_EQ(s.text(11, 9, 5), "     ");
  });
  choose(3).then([](const Screen& s) {
    EXPECT_EQ(s.text(7, 38, 5), "B.DBF");
    EXPECT_EQ(s.text(9, 38, 5), "A.DBF");
    EXPECT_EQ(s.text(9, 9, 5), "C.DBF");
  });
  edit_mode().then([](const Screen& s) {
    EXPECT_EQ(s.text(5, 5, 40), "Would you like to use an index for B.DBF");
    EXPECT_EQ(s.text(5, 54, 3), "Yes");
    EXPECT_EQ(s.text(6, 54, 3), "No ");
  });
  no_index().then([](const Screen& s) {
    EXPECT_EQ(s.text(5, 5, 40), "Would you like to use an index for A.DBF");
  });
  no_index().then([&](const Screen& s) {
    EXPECT_EQ(s.text(23, 1, 11), "File: B.DBF");
    SessionState& S = program().S;
    EXPECT_EQ(S.NUMFILES, 2);
    EXPECT_EQ(S.file_pick(1), "B.DBF");
    EXPECT_EQ(S.file_pick(2), "A.DBF");
    EXPECT_EQ(S.FILES1[1].text(), "EXIT TO DOS");
    EXPECT_EQ(S.FILES1[2].text(), "C.DBF");
    EXPECT_TRUE(std::filesystem::equivalent(program().areas.area(2).table().path(), path("A.DBF")));
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, AfterFivePicksAnotherNameStartsEditingAndStaysInTheList) {
  for (const char* n : {"A.DBF", "B.DBF", "C.DBF", "D.DBF", "E.DBF", "F.DBF"}) names_table(n, 1);
  past_title();
  for (int i = 0; i < 5; ++i) choose(3);  // always the first name left
  choose(3);  // F.DBF, chosen after the fifth pick
  for (int i = 0; i < 5; ++i) no_index();
  h().then([&](const Screen&) {
    SessionState& S = program().S;
    EXPECT_EQ(S.NUMFILES, 5);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(S.file_pick(i), std::string(1, 'A' + i - 1) + ".DBF");
    EXPECT_EQ(S.FILES1[2].text(), "F.DBF");
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, FileHeldByAnotherProgramIsReportedAndItsSlotFreed) {
  for (const char* n : {"A.DBF", "B.DBF", "C.DBF"}) names_table(n, 1);
  auto other = DbfTable::open(path("B.DBF"), OpenMode::Exclusive);
  ASSERT_TRUE(other);
  past_title();
  choose(3);
  choose(3);
  choose(3);
  edit_mode();
  no_index().then([](const Screen& s) {
    EXPECT_EQ(s.text(11, 26, 20), "B.DBF already in use");
    EXPECT_EQ(s.ch(10, 25), 201);
    EXPECT_EQ(s.ch(12, 55), 188);
    EXPECT_EQ(s.attr(11, 26), standard("gr++/r+"));
    EXPECT_EQ(s.wait_limit_ms(), 15000);
  });
  h().time_out().then([](const Screen& s) {
    EXPECT_EQ(s.text(5, 5, 40), "Would you like to use an index for C.DBF");
    EXPECT_FALSE(s.contains("already in use"));  // the screen came back
  });
  no_index().then([&](const Screen& s) {
    SessionState& S = program().S;
    EXPECT_EQ(S.file_pick(2), " ");
    EXPECT_EQ(S.NUMFILES, 2);
    EXPECT_TRUE(program().areas.area(3).in_use());
    EXPECT_FALSE(program().areas.area(2).in_use());
    EXPECT_EQ(s.text(23, 1, 11), "File: A.DBF");
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, WhenNoPickedFileOpensTheProgramEndsLeavingTheScreen) {
  names_table("A.DBF", 1);
  auto other = DbfTable::open(path("A.DBF"), OpenMode::Exclusive);
  past_title();
  choose(3);
  edit_mode().keys({K_ENTER});  // the in-use notice ended by a key
  EXPECT_TRUE(run());
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(h().screen().text(3, 5, 7), "Quorvel");  // not cleared
}

TEST_F(ProgramTest, IndexChosenForOneFileIsNotOfferedToTheNext) {
  fixture("XBCUST.DBF");
  fixture("XBCUST.DBT");
  fixture("XBNAME.NTX");
  std::filesystem::copy_file(path("XBCUST.DBF"), path("COPY.DBF"));
  std::filesystem::copy_file(path("XBCUST.DBT"), path("COPY.DBT"));
  past_title();
  choose(4);  // XBCUST.DBF
  choose(3);  // COPY.DBF
  edit_mode();
  h().keys({K_ENTER}).then([](const Screen& s) {  // Yes
    EXPECT_EQ(s.text(7, 5, 24), "Choose your index file: ");
    EXPECT_EQ(s.ch(8, 7), 201);
    EXPECT_EQ(s.ch(23, 22), 188);
    EXPECT_EQ(s.text(9, 9, 10), "XBNAME.NTX");
    EXPECT_EQ(s.text(10, 9, 10), "          ");
  });
  h().keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(5, 5, 43), "Would you like to use an index for COPY.DBF");
  });
  // The only index is taken: the list is empty and returns at once.
  h().keys({K_ENTER}).then([&](const Screen& s) {
    SessionState& S = program().S;
    EXPECT_EQ(S.index_pick(1), "XBNAME.NTX");
    EXPECT_EQ(S.index_pick(2), " ");
    EXPECT_EQ(s.text(23, 20, 16), "INDEXED ON: name");
    // The first record in name order.
    WorkArea& a = program().areas.area(1);
    const std::string first = a.field("NAME").text();
    a.skip(1);
    EXPECT_LE(first, a.field("NAME").text());
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, YesWithoutIndexFilesShowsTheNotice) {
  names_table("A.DBF", 1);
  past_title();
  choose(3);
  edit_mode();
  h().keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.bells(), 1);
    EXPECT_EQ(s.ch(8, 7), 218);
    EXPECT_EQ(s.ch(12, 22), 217);
    EXPECT_EQ(s.text(9, 8, 14), "No index files");
    EXPECT_EQ(s.text(10, 8, 10), "available.");
    EXPECT_EQ(s.text(11, 8, 8), "<RETURN>");
    EXPECT_EQ(s.wait_limit_ms(), 20000);
  });
  h().time_out().then([&](const Screen& s) { EXPECT_EQ(s.text(23, 20, 15), "NO ACTIVE INDEX"); });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, SixtyIndexFilesListFiftySorted) {
  names_table("A.DBF", 1);
  for (int i = 60; i >= 1; --i) std::ofstream(path("I" + std::to_string(100 + i) + ".NTX")) << "x";
  past_title();
  choose(3);
  edit_mode();
  h().keys({K_ENTER}).then([&](const Screen& s) {
    const ValueArray& list = program().S.INDEXES;
    EXPECT_EQ(list.size(), 50);
    for (int i = 2; i <= 50; ++i) EXPECT_LT(list[i - 1].text(), list[i].text());
    for (int row = 9; row <= 22; ++row) EXPECT_EQ(s.text(row, 9, 1), "I");
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, EscInTheIndexQuestionOpensWithoutIndex) {
  fixture("XBCUST.DBF");
  fixture("XBCUST.DBT");
  fixture("XBNAME.NTX");
  past_title();
  choose(3);
  edit_mode();
  // The browse starts with the Esc of the question as the last key: its idle calls must
  // not take it for the Esc that ends the session.
  h().keys({K_ESC}).then([&](const Screen& s) {
    EXPECT_EQ(s.text(23, 20, 15), "NO ACTIVE INDEX");
    EXPECT_FALSE(program().S.LEAVE);
    EXPECT_EQ(program().S.INDEXES[1].text(), "XBNAME.NTX");
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, F1InTheFileListShowsHelpAndKeepsTheEntry) {
  names_table("A.DBF", 1);
  past_title().keys({K_DOWN, K_DOWN, K_F1}).then([](const Screen& s) {
    EXPECT_EQ(s.text(5, 11, 28), " F1: Calls this help box    ");
    EXPECT_EQ(s.wait_limit_ms(), 20000);
  });
  h().keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.cursor_row(), 9);  // the bar still on A.DBF
    EXPECT_EQ(s.text(5, 5, 38), "Which file(s) would you like to edit? ");
    EXPECT_EQ(s.text(9, 9, 5), "A.DBF");
    EXPECT_EQ(s.attr(9, 9), parse_colour_text("gr+/b,w+/r").enhanced);
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, F1ShowsTheHelpBoxInEveryWaitThatHonoursBindings) {
  fixture("XBCUST.DBF");
  fixture("XBCUST.DBT");
  fixture("XBNAME.NTX");
  struct Case {
    const char* wait;
    std::vector<int> keys;  // from the title on, to the wait
    const char* shows;  // on screen at that wait
  };
  const std::vector<Case> cases = {
      {"index question",
       {K_ENTER, K_DOWN, K_DOWN, K_ENTER, K_HOME, K_ENTER},
       "Would you like to use an index"},
      {"index list",
       {K_ENTER, K_DOWN, K_DOWN, K_ENTER, K_HOME, K_ENTER, K_ENTER},
       "Choose your index file"},
      {"entry field",
       {K_ENTER, K_DOWN, K_DOWN, K_ENTER, K_HOME, K_ENTER, K_DOWN, K_ENTER, K_ENTER},
       "<RETURN> Allows editing"},
      {"memo box",
       {K_ENTER, K_DOWN, K_DOWN, K_ENTER, K_HOME, K_ENTER, K_DOWN, K_ENTER, K_END, K_ENTER},
       "Memo: NOTES"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    Headless fresh;
    Controls controls(fresh.console());
    Program p(controls);
    std::string before;
    int row = -1, col = -1;
    fresh.keys(c.keys).then([&](const Screen& s) {
      EXPECT_TRUE(s.contains(c.shows)) << s.dump();
      before = s.dump();
      row = s.cursor_row();
      col = s.cursor_col();
    });
    fresh.keys({K_F1}).then([](const Screen& s) {
      EXPECT_EQ(s.text(5, 11, 28), " F1: Calls this help box    ");
      EXPECT_EQ(s.wait_limit_ms(), 20000);
    });
    fresh.keys({K_ENTER}).then([&](const Screen& s) {
      EXPECT_EQ(s.dump(), before);  // the wait goes on where it was
      EXPECT_EQ(s.cursor_row(), row);
      EXPECT_EQ(s.cursor_col(), col);
    });
    EXPECT_FALSE(fresh.run([&] { QUORVEL(p); }));
  }
}

}  // namespace
}  // namespace qv::screens
