// startup_test.cpp: the title screen, the start-up frame, leaving the program, monochrome.
#include <set>

#include "colour_text.h"
#include "expression.h"
#include "program_harness.h"
#include "session_texts.h"

namespace qv::screens {
namespace {

// Plays scripted sessions on a headless console and checks what stands on the screen, or in the
// session state, at each wait. Keys and time-outs are queued together with then() callbacks, and
// nothing happens until run(), so tables must be made before it and the expectations inside
// callbacks execute during it. run() gives true when the program ended by itself and false when
// the script ran out while it was still waiting. Expected colours are parsed from the same colour
// texts the program uses: the standard half for plain text, the enhanced half for the bar.
std::uint8_t standard(const char* colour) { return parse_colour_text(colour).standard; }
std::uint8_t enhanced(const char* colour) { return parse_colour_text(colour).enhanced; }

TEST_F(ProgramTest, TitleScreenShowsLogoAndCreditsAndWaitsThirtySeconds) {
  h().then([](const Screen& s) {
    EXPECT_EQ(s.wait_limit_ms(), 30000);
    EXPECT_FALSE(s.cursor_visible());
    EXPECT_TRUE(shows(s, session_texts::kTitleContinue));
    EXPECT_TRUE(s.attr_run(16, 16, 20, standard("n/b,b/w+")));
    // A blank in column 12 beside a mark in column 13 pins the left edge of the credit lines.
    for (int row = 19; row <= 23; ++row) {
      EXPECT_NE(s.ch(row, 13), ' ') << "credit line " << row;
      EXPECT_EQ(s.ch(row, 12), ' ');
    }
    // The logo: outlined letters from the six single-line characters, Q at the top left,
    // the hanging letters reaching row 24 between columns 52 and 79.
    EXPECT_EQ(s.ch(1, 0), 0xDA);
    EXPECT_EQ(s.attr(1, 0), standard("gr+/b,w+/r"));
    bool hanging_to_bottom = false;
    for (int row = 0; row <= 24; ++row)
      for (int col = 0; col <= 79; ++col) {
        const std::uint8_t c = s.ch(row, col);
        const bool box = c == 0xDA || c == 0xC4 || c == 0xBF || c == 0xB3 || c == 0xC0 || c == 0xD9;
        if (!box) continue;
        // Row 0 must hold no box character, rows 1 to 14 may hold one in any column, and lower
        // rows only from column 52: a corner at 20,60 passes, one at 20,40 fails.
        EXPECT_TRUE(row >= 1 && (row <= 14 || col >= 52)) << row << "," << col;
        // Without this a logo cut off above row 24 would still pass the check of the allowed
        // region.
        hanging_to_bottom = hanging_to_bottom || (row == 24 && col >= 52);
      }
    EXPECT_TRUE(hanging_to_bottom);
  });
  h().time_out().then([](const Screen& s) {
    EXPECT_EQ(s.now_ms(), 30000);  // the title stayed exactly its 30 seconds
    EXPECT_TRUE(shows(s, session_texts::kWhichFiles));
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, KeyDuringTitleEndsItAndIsNotSeenByTheFileList) {
  names_table("A.DBF", 1);
  // Down during the title would move the bar to "EXIT TO DOS" if the list saw it.
  h().keys({K_DOWN}).then([](const Screen& s) {
    // The clock has not moved, so the key ended the title and not the 30-second limit.
    EXPECT_EQ(s.now_ms(), 0);
    EXPECT_EQ(s.cursor_row(), 7);  // the bar on the first entry
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, StartUpFrameAndSelectionScreen) {
  // Made in reverse order, so A.DBF above B.DBF in the list cannot come from the order of
  // creation.
  names_table("B.DBF", 1);
  names_table("A.DBF", 1);
  past_title().then([](const Screen& s) {
    const std::uint8_t yb = standard("gr+/b,w+/r");
    EXPECT_EQ(s.ch(1, 1), 201);
    EXPECT_EQ(s.ch(1, 79), 187);
    EXPECT_EQ(s.ch(24, 1), 200);  // the bottom edge on the last screen row
    EXPECT_EQ(s.ch(24, 79), 188);
    EXPECT_EQ(s.attr(24, 40), yb);
    EXPECT_TRUE(shows(s, session_texts::kVersion));
    EXPECT_TRUE(shows(s, session_texts::kWhichFiles));
    const PlacedText& area = session_texts::kArea;
    // The five labels stand on every second row: number 1 on area.row, number 5 on area.row + 8.
    for (int i = 0; i < 5; ++i)
      EXPECT_TRUE(shows(
          s, area.row + 2 * i, area.col,
          std::string(area.text) + std::to_string(i + 1) + std::string(session_texts::kAreaColon)));
    EXPECT_EQ(s.ch(6, 7), 201);
    EXPECT_EQ(s.ch(22, 22), 188);
    EXPECT_EQ(s.text(7, 9, 12), "EDIT MODE   ");
    EXPECT_EQ(s.text(8, 9, 12), "EXIT TO DOS ");
    EXPECT_EQ(s.text(9, 9, 12), "A.DBF       ");
    EXPECT_EQ(s.text(10, 9, 12), "B.DBF       ");
    EXPECT_EQ(s.text(11, 9, 12), "            ");  // the list shrinks to its entries
    EXPECT_TRUE(s.attr_run(7, 9, 12, enhanced("gr+/b,w+/r")));
    EXPECT_TRUE(s.attr_run(8, 9, 12, yb));
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, LeavingEndsTheProgramWithTheDefaultColourOnAClearScreen) {
  struct Case {
    const char* what;
    std::vector<int> keys;
  };
  // These keys begin at the file list, since the Enter that ends the title is queued separately.
  // In the last case two Downs go from row 7 to A.DBF on row 9; after the pick the bar is back on
  // the first entry, so one Down reaches EXIT TO DOS.
  const std::vector<Case> cases = {
      {"EXIT TO DOS", {K_DOWN, K_ENTER}},
      {"Esc", {K_ESC}},
      {"EXIT TO DOS after a pick", {K_DOWN, K_DOWN, K_ENTER, K_DOWN, K_ENTER}},
  };
  names_table("A.DBF", 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Headless fresh;
    Controls controls(fresh.console());
    Program p(controls);
    fresh.keys({K_ENTER}).keys(c.keys);
    // Starts at -1 so that the 0 expected below can only come from QUORVEL returning.
    int status = -1;
    EXPECT_TRUE(fresh.run([&] { status = QUORVEL(p); }));
    EXPECT_EQ(status, 0);
    const Screen s = fresh.screen();
    for (int row = 0; row < 25; ++row) EXPECT_EQ(s.row(row), std::string(80, ' '));
    EXPECT_TRUE(s.attr_run(0, 0, 80, standard("w/n")));
    EXPECT_EQ(fresh.console().colour_text(), "w/n,n/w");
    EXPECT_FALSE(p.areas.area(1).in_use());
  }
}

TEST_F(ProgramTest, EditModeWithNothingPickedOffersTheListAgain) {
  names_table("A.DBF", 1);
  // The bar starts on EDIT MODE, so Enter chooses it with no file picked.
  past_title().keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(7, 9, 9), "EDIT MODE");
    EXPECT_EQ(s.text(7, 38, 5), "     ");
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, NoTableInTheDirectoryLeavesOnlyTheTwoEntries) {
  past_title().then([](const Screen& s) {
    EXPECT_EQ(s.text(7, 9, 11), "EDIT MODE  ");
    EXPECT_EQ(s.text(8, 9, 11), "EXIT TO DOS");
    EXPECT_EQ(s.text(9, 9, 11), "           ");
  });
  h().keys({K_ENTER, K_ENTER}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, session_texts::kWhichFiles));
  });
  h().keys({K_DOWN, K_ENTER});
  EXPECT_TRUE(run());
}

TEST_F(ProgramTest, PassSetsTheSessionStateOfTheDictionary) {
  past_title().then([&](const Screen&) {
    Program& p = program();
    const SessionState& S = p.S;
    EXPECT_TRUE(S.COLOR);
    EXPECT_EQ(S.YELLOWBLUE, "gr+/b,w+/r");
    EXPECT_EQ(S.WHITEBLUE, "w+/b,w+/r+");
    EXPECT_EQ(S.YELLOWBLAC, "gr++/n,w+/r+");
    EXPECT_EQ(S.YELLOWRED, "gr++/r+,r+/gr++");
    EXPECT_EQ(S.DEFAULTCOL, "w/n,n/w");
    // The eight characters run clockwise from the top left corner: \xC9 is 201, \xBB 187, \xBC 188
    // and \xC8 200, the corners the start-up frame test finds on the screen.
    EXPECT_EQ(S.FRAME, "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA");
    EXPECT_EQ(S.SINGLEBOX, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3");
    EXPECT_EQ(S.TEMPFRAME, std::string(8, '\xDB'));
    EXPECT_EQ(S.CURRENTPRO, "EDITFILE");
    EXPECT_EQ(S.NUMFILES, 0);
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(S.slot_free(i) && !S.has_index(i));
    EXPECT_TRUE(p.controls.wrap());
    // The always-true condition: the text in TRUE names TRUEVALUE, and expressions see TRUE
    // itself by name.
    EXPECT_TRUE(
        Expression::compile(S.TRUE.text(), p.data, &p.scope, &p.functions).evaluate_condition());
    // The lower-case name still finds TRUE, and evaluation stops at the text it holds; the check
    // above takes the second step by compiling that text.
    EXPECT_EQ(Expression::compile("true", p.data, &p.scope).evaluate().text(), "truevalue");
  });
  EXPECT_FALSE(run());
}

TEST_F(MonochromeProgramTest, EveryScreenUsesTheTwoMonochromeSettings) {
  names_table("A.DBF", 3);
  const std::uint8_t bright = standard("w+/n"), normal = standard("w/n");
  const std::set<std::uint8_t> allowed = {bright, normal, enhanced("w+/n,n/w+"),
                                          enhanced("w/n,n/w")};
  // The set is captured by value because the callback is copied into the script several times. A
  // failed ASSERT leaves just this callback, at the first wrong cell, so one bad screen does not
  // report up to 2000 cells.
  auto only_monochrome = [allowed](const Screen& s) {
    for (int row = 0; row < 25; ++row)
      for (int col = 0; col < 80; ++col)
        ASSERT_TRUE(allowed.count(s.attr(row, col))) << row << "," << col << "\n" << s.dump();
  };
  h().then(only_monochrome).then([bright](const Screen& s) { EXPECT_EQ(s.attr(16, 16), bright); });
  past_title().then(only_monochrome);
  choose(3);
  edit_mode().then(only_monochrome);  // the index question
  no_index().then(only_monochrome).then([normal](const Screen& s) {
    EXPECT_EQ(s.attr(6, 2), normal);  // a browse row below the highlight
    EXPECT_EQ(s.attr(1, 1), standard("w+/n"));
  });
  // The help box is opened over the browse, so its colours are checked as well.
  h().keys({K_F1}).then(only_monochrome);
  EXPECT_FALSE(run());
}

}  // namespace
}  // namespace qv::screens
