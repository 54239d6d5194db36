// browse_test.cpp: the browse screen, the status display, the dispatcher's keys, the help
// boxes, and the way back to the file selection.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>

#include "browse_texts.h"
#include "colour_text.h"
#include "lock_reach.h"
#include "ntx_build.h"
#include "ntx_key_list.h"
#include "program_harness.h"
#include "screen_texts.h"
#include "session_texts.h"

namespace qv::screens {
namespace {

// Gives the attribute of the first pair only: "gr+/b,w+/r" yields the one for gr+/b. The pair
// after the comma is the enhanced colour, which entry fields use.
std::uint8_t standard(const char* colour) { return parse_colour_text(colour).standard; }

// Twenty records against 17 data rows, so that the window fills and the last three records stay
// out of sight.
TEST_F(ProgramTest, BrowseScreenTextsWindowAndStatus) {
  names_table("A.DBF", 20);
  // keys() and then() only line up a script, which run() plays at the end. Each check sees the
  // screen as it stands once the keys before it are used up.
  browse_entry(3).then([](const Screen& s) {
    const std::uint8_t yb = standard("gr+/b,w+/r");
    EXPECT_TRUE(shows(s, session_texts::kBrowseKeys));
    EXPECT_TRUE(s.attr_run(1, 1, 65, yb));
    EXPECT_EQ(s.text(3, 1, 4), "NAME");
    // Code page 437: 205 is the double horizontal line and 186 the double vertical one. NAME fills
    // columns 1 to 12, which puts its separator in column 13.
    EXPECT_EQ(s.ch(4, 1), 205);
    EXPECT_EQ(s.ch(22, 79), 205);
    EXPECT_EQ(s.text(5, 1, 5), "NAME1");
    EXPECT_EQ(s.text(21, 1, 6), "NAME17");  // 17 data rows, 5 to 21
    EXPECT_EQ(s.ch(5, 13), 186);  // column separator after C(12)
    EXPECT_EQ(s.attr(6, 1), standard("w+/b"));
    EXPECT_TRUE(shows(s, kBrowseFile, "A.DBF"));
    EXPECT_TRUE(shows(s, kNoActiveIndex));
    EXPECT_TRUE(shows(s, kBrowseHelpKey));
    EXPECT_EQ(s.text(24, 10, 30), std::string(30, ' '));  // no warning on a local disk
    EXPECT_TRUE(shows(s, kBrowseRecord));
    // Seven places for the record number, the slash, seven for the count: 15 characters in columns
    // 48 to 62. The colour run checked below, 23 columns from 40, ends in the same column.
    EXPECT_EQ(s.text(24, 48, 15), "      1/     20");
    EXPECT_EQ(s.text(24, 70, 7), "       ");
    EXPECT_TRUE(s.attr_run(24, 40, 23, yb));
    EXPECT_FALSE(s.cursor_visible());
  });
  h().keys({K_DOWN, K_DOWN}).then([](const Screen& s) { EXPECT_EQ(s.text(24, 48, 7), "      3"); });
  EXPECT_FALSE(run());
}

// A table on a mount whose locks stay on this machine: one warning on the status line.
TEST_F(ProgramTest, ATableWhoseLocksStayLocalIsWarnedOfOnTheStatusLine) {
  names_table("A.DBF", 3);
  // The mount line must carry the device number of the disk that really holds the table, since a
  // mount is matched to a file by major:minor. That number differs between machines and is
  // therefore asked for here.
  struct stat st {};
  ASSERT_EQ(::stat(path("A.DBF").c_str(), &st), 0);
  // The stream is a temporary, closed at the end of this statement, so the whole line is on disk
  // before the path is handed over.
  std::ofstream(path("mountinfo"))
      << "40 1 " << major(st.st_dev) << ":" << minor(st.st_dev)
      << " / /srv rw shared:2 - nfs4 files:/srv rw,vers=4.2,local_lock=all,addr=10.0.0.5\n";
  set_mountinfo_path(path("mountinfo"));
  browse_entry(3).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, kBrowseHelpKey));
    EXPECT_TRUE(shows(s, session_texts::kLocalLocks));
    EXPECT_TRUE(s.attr_run(24, 12, 26, standard("gr++/r+,r+/gr++")));
    EXPECT_TRUE(shows(s, kBrowseRecord));
  });
  // The script plays inside run(), so the made-up mount list has to stay in force until it
  // returns. The result is kept in order to change the path back before the check.
  const bool ended = run();
  set_mountinfo_path("");
  EXPECT_FALSE(ended);
}

// A table of `count` one-character records written straight into the file (the engine's
// appends would take far longer); the last record is marked deleted.
void big_table(const std::string& file, std::uint32_t count) {
  DbfTable::create(file, {{"F", 'C', 1, 0, 0}});
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  // The record count is a little-endian 32-bit number at offset 4 of the header. For 1234567, or
  // 0x12D687, the bytes are 87 D6 12 00.
  char n[4];
  for (int i = 0; i < 4; ++i) n[i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  f.seekp(4);
  f.write(n, 4);
  // The first and last records are written; those between stay a hole of the file.
  const std::streamoff first = 32 + 32 + 1;  // after the header and its one field
  // Record 1 starts at offset 65 and takes two bytes: the deletion mark, blank for a live record,
  // and the one character of F.
  f.seekp(first);
  f.write("  ", 2);
  // The last record starts two bytes before the end of the data: for 1234567 records at 65 +
  // 2469134 - 2 = 2469197. The count must be at least 1, because 0 would lead to offset 63, inside
  // the header.
  f.seekp(first + 2 * std::streamoff{count} - 2);
  // The star marks the record deleted, the blank is its field, and 1A is the end-of-file mark that
  // follows the last record.
  f.write("* \x1A", 3);
}

TEST_F(ProgramTest, StatusShowsMillionsWholeWithTheSlashMovedRight) {
  big_table(path("BIG.DBF"), 1234567);
  browse_entry(3).then([](const Screen& s) {
    // 1,234,567 needs nine places, so both numbers are nine wide and the slash moves from column
    // 55 to 57. The text then ends in column 66, and the blanks from 67 show that nothing is left
    // behind it.
    EXPECT_EQ(s.text(24, 48, 19), "        1/1,234,567");
    EXPECT_EQ(s.text(24, 67, 10), "          ");
  });
  h().keys({K_CTRL_PGDN}).then([](const Screen& s) {
    EXPECT_EQ(s.text(24, 48, 19), "1,234,567/1,234,567");
    EXPECT_TRUE(shows(s, browse_texts::kDeletedMark));
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, StatusCountReachingColumnSeventyMovesTheDeletedMarkOn) {
  big_table(path("BIG.DBF"), 123456789);
  browse_entry(3).keys({K_CTRL_PGDN}).then([](const Screen& s) {
    // Two numbers of 11 places and the slash fill columns 48 to 70. Column 70, where the mark
    // otherwise begins, is taken, so the mark starts at 71 and its nine characters end exactly in
    // column 79.
    EXPECT_EQ(s.text(24, 48, 23), "123,456,789/123,456,789");
    EXPECT_EQ(s.text(24, 71, 9), " DELETED ");
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, StatusShowsThousandsAndTheDeletedMark) {
  std::vector<Row> rows;
  // The deleted record is the last but one, so that a single step up from the end must bring the
  // mark and leaving it must wipe the mark again.
  for (int i = 1; i <= 1234; ++i)
    rows.push_back({{Value::character("N" + std::to_string(i))}, i == 1233});
  table("BIG.DBF", {{"NAME", 'C', 8, 0, 0}}, rows);
  browse_entry(3).keys({K_CTRL_PGDN}).then([](const Screen& s) {
    // A number with one comma still fits in seven places, so the slash stays in column 55.
    EXPECT_EQ(s.text(24, 48, 15), "  1,234/  1,234");
    EXPECT_EQ(s.text(24, 70, 7), "       ");
  });
  h().keys({K_UP}).then([](const Screen& s) {
    EXPECT_EQ(s.text(24, 48, 7), "  1,233");
    EXPECT_TRUE(shows(s, browse_texts::kDeletedMark));
  });
  h().keys({K_CTRL_PGUP}).then([](const Screen& s) {
    EXPECT_EQ(s.text(24, 48, 7), "      1");
    EXPECT_EQ(s.text(24, 70, 7), "       ");
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, EmptyTableShowsHeadingsAndACountOfNought) {
  table("EMPTY.DBF", {{"NAME", 'C', 8, 0, 0}, {"QTY", 'N', 4, 0, 0}}, {});
  browse_entry(3).then([](const Screen& s) {
    EXPECT_EQ(s.text(3, 1, 4), "NAME");
    EXPECT_EQ(s.text(5, 1, 8), "        ");
    // Read from the slash on: only the count is checked, not what stands in the record number's
    // place.
    EXPECT_EQ(s.text(24, 55, 8), "/      0");
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, KeysWithoutACommandLeaveTheBrowseAsItWas) {
  names_table("A.DBF", 5);
  browse_entry(3);
  // Filled while the script plays, not here. The later steps hold a reference to it, so it has to
  // live until run() returns.
  std::string before;
  h().then([&](const Screen& s) { before = s.dump(); });
  // The key is captured by value because the loop is long over when the check runs.
  for (int key : {K_F10, K_SH_F(3), int('x'), int('Q'), K_CTRL_F(1)})
    h().keys({key}).then([&, key](const Screen& s) { EXPECT_EQ(s.dump(), before) << key; });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, ContinueBeforeAnySearchDoesNothingAndTheBrowseGoesOn) {
  names_table("A.DBF", 5);
  // One step down first: on record 2, a browse that was built anew at the first record would be
  // noticed.
  browse_entry(3).keys({K_DOWN});
  std::string before;
  h().then([&](const Screen& s) { before = s.dump(); });
  for (int key : {int('C'), int('c')})  // every command key has its command now
    h().keys({key}).then([&, key](const Screen& s) {
      EXPECT_EQ(s.dump(), before) << key;
      EXPECT_EQ(s.text(24, 48, 7), "      2") << key;
    });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, SeekWithoutIndexIsRefused) {
  names_table("A.DBF", 5);
  browse_entry(3);
  std::string before;
  h().then([&](const Screen& s) { before = s.dump(); });
  // Both keys go through one run, so the second can only pass if the first box has closed and
  // given the screen back.
  for (int key : {K_F2, K_SH_F2}) {
    h().keys({key}).then([](const Screen& s) {
      EXPECT_EQ(s.ch(10, 30), 218);
      EXPECT_EQ(s.ch(14, 49), 217);
      EXPECT_TRUE(shows(s, browse_texts::kNoIndexLines[0]));
      EXPECT_TRUE(shows(s, browse_texts::kNoIndexLines[1]));
      EXPECT_TRUE(shows(s, browse_texts::kNoIndexLines[2]));
      EXPECT_EQ(s.attr(11, 31), standard("gr++/r+"));
      EXPECT_EQ(s.wait_limit_ms(), 15000);
    });
    // Nobody presses a key here: the wait runs out, and the box must put back what it covered.
    h().time_out().then([&](const Screen& s) { EXPECT_EQ(s.dump(), before); });
  }
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, HelpBoxFromTheBrowseAndItsTimeOut) {
  names_table("A.DBF", 5);
  browse_entry(3);
  std::string before;
  h().then([&](const Screen& s) { before = s.dump(); });
  h().keys({K_F1}).then([](const Screen& s) {
    EXPECT_EQ(s.ch(4, 10), 201);
    EXPECT_EQ(s.ch(23, 70), 188);
    for (const PlacedText& t : kHelpLines)
      EXPECT_EQ(s.text(t.row, t.col, static_cast<int>(t.text.size())), t.text) << t.row;
    // Two lines are spelt out as well, so that a change to the texts in kHelpLines does not pass
    // unnoticed.
    EXPECT_EQ(s.text(5, 11, 28), " F1: Calls this help box    ");
    EXPECT_EQ(s.text(22, 11, 29), "<RETURN> To resume           ");
    EXPECT_EQ(s.attr(5, 11), standard("gr++/r+"));
    EXPECT_EQ(s.wait_limit_ms(), 20000);
  });
  h().time_out().then([&](const Screen& s) { EXPECT_EQ(s.dump(), before); });
  // F1 inside the box closes it rather than opening a second one.
  h().keys({K_F1}).keys({K_F1}).then([&](const Screen& s) { EXPECT_EQ(s.dump(), before); });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, MovementKeysBoxNamesCtrlPgUpAsTheBeginning) {
  names_table("A.DBF", 5);
  browse_entry(3);
  std::string before;
  h().then([&](const Screen& s) { before = s.dump(); });
  h().keys({K_SH_F1}).then([](const Screen& s) {
    EXPECT_EQ(s.ch(2, 7), 201);
    // This box reaches down to row 24, so the comparison after it closes also proves that the
    // status display is restored.
    EXPECT_EQ(s.ch(24, 66), 188);  // over the status row
    EXPECT_EQ(s.text(3, 8, 58), "          Screen Movement Keys                            ");
    // 1A and 19 are the right and down arrows of code page 437. The hex escape ends at the >
    // because that is no hex digit.
    EXPECT_EQ(s.text(6, 8, 9), "      <\x1A>");
    EXPECT_EQ(s.text(9, 8, 9), "      <\x19>");
    EXPECT_EQ(s.text(18, 8, 58), "      <Ctrl><PgUp>    To the beginning of the file        ");
    EXPECT_EQ(s.text(19, 8, 58), "      <Ctrl><PgDn>    To the end of the file              ");
    EXPECT_EQ(s.text(10, 8, 58), "      <PgUp>          Up 17 rows                          ");
    EXPECT_EQ(s.text(22, 8, 18), "<RETURN> to resume");
    EXPECT_EQ(s.wait_limit_ms(), 45000);
  });
  h().keys({K_ENTER}).then([&](const Screen& s) { EXPECT_EQ(s.dump(), before); });
  // The box tells the truth: Ctrl-PgDn goes to the last record, Ctrl-PgUp to the first.
  h().keys({K_CTRL_PGDN}).then([](const Screen& s) { EXPECT_EQ(s.text(24, 48, 7), "      5"); });
  h().keys({K_CTRL_PGUP}).then([](const Screen& s) { EXPECT_EQ(s.text(24, 48, 7), "      1"); });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, EscBringsBackTheSelectionWithEveryFileAndNoPick) {
  for (const char* n : {"A.DBF", "B.DBF"}) names_table(n, 2);
  past_title();
  choose(3);
  choose(3);
  edit_mode();
  // Two files were picked, so the index question is answered twice, once for each, before Esc
  // leaves the browse.
  no_index();
  no_index().keys({K_ESC}).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, session_texts::kWhichFiles));
    EXPECT_EQ(s.ch(1, 1), 201);
    // The five places for picked files are on every second row, 7 to 15, and must all be blank
    // again.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.text(7 + 2 * i, 38, 5), "     ");
    EXPECT_EQ(s.text(9, 9, 5), "A.DBF");
    EXPECT_EQ(s.text(10, 9, 5), "B.DBF");
    // The screen alone could look right with a table still open, so the session's count, its slots
    // and the first work area are checked too.
    SessionState& S = program().S;
    EXPECT_EQ(S.NUMFILES, 0);
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(S.slot_free(i));
    EXPECT_FALSE(program().areas.area(1).in_use());
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, EndOfABrowseRunRebuildsTheBrowseAtTheRememberedRecord) {
  names_table("A.DBF", 5);
  browse_entry(3).keys({K_DOWN, K_DOWN}).then([](const Screen& s) {
    EXPECT_EQ(s.text(24, 48, 7), "      3");
  });
  // W ends the run (the switch is cancelled); the session builds the browse again on the
  // same file at its POSITION, with Continue disabled.
  h().keys({'W', K_ESC}).then([&](const Screen& s) {
    // Record 1, not the 3 reached before: this tells a browse built again from one that merely
    // went on.
    EXPECT_EQ(s.text(24, 48, 7), "      1");
    EXPECT_TRUE(shows(s, kBrowseFile, "A.DBF"));
    EXPECT_FALSE(program().S.LEAVE);
    EXPECT_FALSE(program().S.SEARCHED);
    EXPECT_EQ(program().S.CURRENTVIE, 1);
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, LongIndexKeyIsCutToThirtyCharacters) {
  names_table("A.DBF", 3);
  const std::string key = "SUBSTR(NAME,1,12)+SUBSTR(NAME,1,12)";
  // The key length must equal what the expression yields: two pieces of 12 characters, 24 in all.
  NtxKeyList pairs(24);
  for (int i = 1; i <= 3; ++i) {
    std::string name = "NAME" + std::to_string(i);
    // Blanks fill the name up to the field's width, as the table stores it; without them the keys
    // would be shorter than 24.
    name.resize(12, ' ');
    pairs.add(name + name, static_cast<std::uint32_t>(i));
  }
  NtxBuildOptions options;
  options.key_expression = key;
  build_ntx(path("LONG.NTX"), options, pairs);
  past_title();
  choose(3);
  edit_mode();
  h().keys({K_ENTER, K_ENTER}).then([&](const Screen& s) {
    // The expression has 35 characters. The 12 of the label and the first 30 of the key fill
    // columns 20 to 61; the five cut off would have stood in 62 to 66, which must be blank.
    EXPECT_EQ(s.text(23, 20, 12 + 30), "INDEXED ON: " + key.substr(0, 30));
    EXPECT_EQ(s.text(23, 62, 5), "     ");
  });
  EXPECT_FALSE(run());
}

}  // namespace
}  // namespace qv::screens
