// selection_test.cpp: picking tables and indexes, files held by other programs, opening.
#include <fstream>

#include "colour_text.h"
#include "dbf_table.h"
#include "ntx_build.h"
#include "ntx_key_list.h"
#include "program_harness.h"
#include "session_texts.h"

namespace qv::screens {
namespace {

std::uint8_t standard(const char* colour) { return parse_colour_text(colour).standard; }

// An index file of `key` holding (key text, record) pairs as given.
void index_file(const std::string& file, const std::string& key,
                const std::vector<std::pair<std::string, std::uint32_t>>& entries) {
  NtxKeyList pairs(12);
  for (const auto& [text, recno] : entries) {
    std::string k = text;
    k.resize(12, ' ');
    pairs.add(k, recno);
  }
  NtxBuildOptions options;
  options.key_expression = key;
  build_ntx(file, options, pairs);
}

// The rows from `top` down to `bottom` read as one text (the error line that goes on).
std::string rows_text(const Screen& s, int top, int bottom) {
  std::string out;
  for (int r = top; r <= bottom; ++r) out += s.row(r);
  return out;
}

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
    EXPECT_TRUE(shows(s, session_texts::kUseIndex, "B.DBF"));
    EXPECT_TRUE(shows(s, session_texts::kUseIndexYes));
    EXPECT_TRUE(shows(s, session_texts::kUseIndexNo));
  });
  no_index().then(
      [](const Screen& s) { EXPECT_TRUE(shows(s, session_texts::kUseIndex, "A.DBF")); });
  no_index().then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kBrowseFile, "B.DBF"));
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
    for (int i = 1; i <= 5; ++i)
      EXPECT_EQ(S.file_pick(i), std::string(1, static_cast<char>('A' + i - 1)) + ".DBF");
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
    EXPECT_TRUE(shows(s, kInUseText.row, kInUseText.col, "B.DBF" + std::string(kInUseText.text)));
    EXPECT_EQ(s.ch(10, 25), 201);
    EXPECT_EQ(s.ch(12, 55), 188);
    EXPECT_EQ(s.attr(11, 26), standard("gr++/r+"));
    EXPECT_EQ(s.wait_limit_ms(), 15000);
  });
  h().time_out().then([](const Screen& s) {
    EXPECT_TRUE(shows(s, session_texts::kUseIndex, "C.DBF"));
    EXPECT_FALSE(s.contains("already in use"));  // the screen came back
  });
  no_index().then([&](const Screen& s) {
    SessionState& S = program().S;
    EXPECT_TRUE(S.slot_free(2));
    EXPECT_EQ(S.NUMFILES, 2);
    EXPECT_TRUE(program().areas.area(3).in_use());
    EXPECT_FALSE(program().areas.area(2).in_use());
    EXPECT_TRUE(shows(s, kBrowseFile, "A.DBF"));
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
    EXPECT_TRUE(shows(s, session_texts::kChooseIndex));
    EXPECT_EQ(s.ch(8, 7), 201);
    EXPECT_EQ(s.ch(23, 22), 188);
    EXPECT_EQ(s.text(9, 9, 10), "XBNAME.NTX");
    EXPECT_EQ(s.text(10, 9, 10), "          ");
  });
  h().keys({K_ENTER}).then(
      [](const Screen& s) { EXPECT_TRUE(shows(s, session_texts::kUseIndex, "COPY.DBF")); });
  // The only index is taken: the list is empty and returns at once.
  h().keys({K_ENTER}).then([&](const Screen& s) {
    SessionState& S = program().S;
    EXPECT_EQ(S.index_pick(1), "XBNAME.NTX");
    EXPECT_FALSE(S.has_index(2));
    EXPECT_TRUE(shows(s, kIndexedOn, "name"));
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
    EXPECT_TRUE(shows(s, session_texts::kNoIndexLines[0]));
    EXPECT_TRUE(shows(s, session_texts::kNoIndexLines[1]));
    EXPECT_TRUE(shows(s, session_texts::kNoIndexLines[2]));
    EXPECT_EQ(s.wait_limit_ms(), 20000);
  });
  h().time_out().then([&](const Screen& s) { EXPECT_TRUE(shows(s, kNoActiveIndex)); });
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
    EXPECT_TRUE(shows(s, kNoActiveIndex));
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
    EXPECT_TRUE(shows(s, session_texts::kWhichFiles));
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

namespace qv::screens {
namespace {

// Every .NTX file is offered for every table: one that cannot order the table is refused
// with a box that says why, and the list comes back.
TEST_F(ProgramTest, IndexThatCannotOrderTheTableIsRefusedAndTheListOfferedAgain) {
  names_table("A.DBF", 3);
  // Built for a table of ten records: record 9 lies inside the key order, not at its ends.
  index_file(path("FOREIGN.NTX"), "NAME", {{"NAME1", 1}, {"NAME2", 9}, {"NAME3", 3}});
  index_file(path("NOKEY.NTX"), "CUSTNAME", {{"X", 1}, {"Y", 2}, {"Z", 3}});
  index_file(path("OWN.NTX"), "NAME", {{"NAME1", 1}, {"NAME2", 2}, {"NAME3", 3}});
  past_title();
  choose(3);
  edit_mode();
  h().keys({K_ENTER, K_ENTER}).then([](const Screen& s) {  // Yes, FOREIGN.NTX
    EXPECT_EQ(s.bells(), 1);
    EXPECT_EQ(s.ch(9, 25), 218);
    EXPECT_TRUE(s.contains("FOREIGN.NTX cannot order A.DBF:")) << s.dump();
    const std::string box = rows_text(s, 10, 12);
    EXPECT_NE(box.find("it names record 9,"), std::string::npos) << s.dump();
    EXPECT_NE(box.find("which the table does not have (3 records)"), std::string::npos);
    EXPECT_TRUE(s.contains("<RETURN>"));
  });
  h().keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_FALSE(s.contains("cannot order"));  // the screen came back
    EXPECT_TRUE(shows(s, session_texts::kChooseIndex));
    EXPECT_EQ(s.text(9, 9, 11), "FOREIGN.NTX");  // still offered: another table may own it
    EXPECT_FALSE(program().S.has_index(1));
  });
  h().keys({K_DOWN, K_ENTER}).then([](const Screen& s) {  // NOKEY.NTX
    EXPECT_TRUE(s.contains("NOKEY.NTX cannot order A.DBF:")) << s.dump();
    EXPECT_TRUE(s.contains("CUSTNAME")) << s.dump();
  });
  h().keys({K_ENTER, K_DOWN, K_DOWN, K_ENTER}).then([&](const Screen& s) {  // OWN.NTX
    EXPECT_TRUE(shows(s, kIndexedOn, "NAME"));
    EXPECT_EQ(program().S.index_pick(1), "OWN.NTX");
    EXPECT_EQ(program().S.INDEXES[1].text(), "FOREIGN.NTX");
  });
  EXPECT_FALSE(run());
}

// An index of QTY whose numbers another program stored as text ("1" and blanks) is refused
// at the pick with the reason, before any walk in its order.
TEST_F(ProgramTest, IndexWithNumericKeysStoredAsTextIsRefusedAtThePick) {
  names_table("A.DBF", 3);
  index_file(path("TEXTKEYS.NTX"), "QTY", {{"1", 1}, {"2", 2}, {"3", 3}});
  past_title();
  choose(3);
  edit_mode();
  h().keys({K_ENTER, K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.bells(), 1);
    std::string box;  // the box's lines (columns 27..76) read as one text
    for (int r = 10; r <= 14; ++r) {
      std::string line = s.text(r, 27, 50);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      box += line + " ";
    }
    EXPECT_NE(box.find("TEXTKEYS.NTX cannot order A.DBF: its numeric keys are stored as text by "
                       "another program (key \"1"),
              std::string::npos)
        << box;
    EXPECT_NE(box.find("\"); build the index again"), std::string::npos) << box;
  });
  h().keys({K_ENTER, K_ESC}).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kNoActiveIndex));
    EXPECT_FALSE(program().S.has_index(1));
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, EscAfterARefusedIndexOpensTheTableWithoutIndex) {
  names_table("A.DBF", 2);
  index_file(path("FOREIGN.NTX"), "NAME", {{"NAME1", 1}, {"NAME2", 7}});
  past_title();
  choose(3);
  edit_mode();
  h().keys({K_ENTER, K_ENTER, K_ENTER, K_ESC}).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kNoActiveIndex));
    EXPECT_EQ(s.text(5, 1, 13), "NAME1       \xBA");
    EXPECT_FALSE(program().S.has_index(1));
  });
  EXPECT_FALSE(run());
}

// A memo table without its memo file is a failed open: the whole error line, then N drops
// that table and the other picks go on.
TEST_F(ProgramTest, MissingMemoFileIsAFailedOpenAndNDropsTheTable) {
  names_table("A.DBF", 1);
  table("MEMOTABLE.DBF", {{"NAME", 'C', 8, 0, 0}, {"NOTES", 'M', 10, 0, 0}},
        {{{Value::character("ONE"), Value::memo("text")}}});
  std::filesystem::rename(path("MEMOTABLE.DBT"), path("KEPT.DBT"));
  past_title();
  choose(4);  // MEMOTABLE.DBF
  choose(3);  // A.DBF
  std::string before;
  edit_mode().then([&](const Screen& s) {
    const std::string text = rows_text(s, 0, 1);
    EXPECT_EQ(text.substr(0, 13), "Proc QUORVEL ");
    // Longer than the row: it goes on in row 1, question and all.
    EXPECT_NE(text.find("MEMOTABLE.DBF: the memo file MEMOTABLE.DBT is missing"), std::string::npos)
        << s.dump();
    EXPECT_NE(s.row(1).find("Retry? (Y/N)"), std::string::npos) << s.dump();
  });
  h().keys({'n'}).then([&](const Screen& s) {
    EXPECT_EQ(s.ch(1, 1), 201);  // the frame is back where the line went on
    EXPECT_FALSE(s.contains("Retry?"));
    EXPECT_TRUE(shows(s, session_texts::kUseIndex, "A.DBF"));
  });
  no_index().then([&](const Screen& s) {
    SessionState& S = program().S;
    EXPECT_EQ(S.NUMFILES, 1);
    EXPECT_TRUE(S.slot_free(1));
    EXPECT_FALSE(program().areas.area(1).in_use());
    EXPECT_TRUE(shows(s, kBrowseFile, "A.DBF"));
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, RetryOpensTheMemoTableOnceItsMemoFileIsBack) {
  table("M.DBF", {{"NAME", 'C', 8, 0, 0}, {"NOTES", 'M', 10, 0, 0}},
        {{{Value::character("ONE"), Value::memo("text")}}});
  std::filesystem::rename(path("M.DBT"), path("KEPT.DBT"));
  past_title();
  choose(3);
  edit_mode().then([&](const Screen& s) {
    EXPECT_NE(s.row(0).find("Retry? (Y/N)"), std::string::npos) << s.dump();
    std::filesystem::rename(path("KEPT.DBT"), path("M.DBT"));
  });
  h().keys({'Y'});
  no_index().then([](const Screen& s) { EXPECT_EQ(s.text(5, 10, 4), "MEMO"); });
  EXPECT_FALSE(run());
}

}  // namespace
}  // namespace qv::screens
