// goto_tab_test.cpp: G, the go-to box and its range check (a table past 999,999 records
// included), and Tab, Shift-Tab: the keys they stuff and the browse they shift.
#include <fstream>

#include "files_commands.h"
#include "files_script.h"
#include "files_texts.h"

namespace qv::screens {
namespace {

TEST_F(FilesTest, GoToBoxAcceptsTheLastRecordAndRefusesPastIt) {
  names_table("A.DBF", 120);
  open_first(1);
  h().keys({'G'}).then([](const Screen& s) {
    EXPECT_EQ(s.ch(11, 26), 201);
    EXPECT_EQ(s.ch(15, 53), 188);
    EXPECT_TRUE(shows(s, files_texts::kGotoLines[0]));
    EXPECT_TRUE(shows(s, files_texts::kGotoLines[1]));
    EXPECT_TRUE(shows(s, files_texts::kGotoLines[2]));
    EXPECT_EQ(s.text(14, 47, 6), "     1");
    EXPECT_TRUE(s.attr_run(14, 47, 6, enhanced_of("gr++/n,w+/r+")));
    EXPECT_EQ(s.attr(12, 28), standard_of("gr++/n"));
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_EQ(s.cursor_row(), 14);
  });
  h().type("120").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(24, 48, 7), "    120");
    EXPECT_FALSE(s.cursor_visible());
    EXPECT_NE(s.ch(11, 26), 201);  // the repaint covers the box
  });
  // 121, 0 and a negative number cannot be confirmed: the entry stays open.
  h().keys({'g'});
  for (const char* refused : {"121", "0", "-5"})
    h().type(refused).keys({K_ENTER}).then([refused](const Screen& s) {
      EXPECT_EQ(s.text(14, 28, 18), "be positioned at: ") << refused;
      EXPECT_EQ(s.cursor_row(), 14) << refused;
    });
  h().keys({K_ESC}).then([](const Screen& s) { EXPECT_EQ(s.text(24, 48, 7), "    120"); });
  h().keys({'G'}).type("7").keys({K_ENTER}).then(
      [](const Screen& s) { EXPECT_EQ(s.text(24, 48, 7), "      7"); });
  EXPECT_FALSE(run());
}

// G on a table without records: no number could be taken, so it says so and returns.
TEST_F(FilesTest, GoToOnAnEmptyTableSaysSoAndReturns) {
  names_table("A.DBF", 0);
  open_first(1);
  std::string before;
  h().then([&](const Screen& s) { before = s.dump(); });
  h().keys({'G'}).then([](const Screen& s) {
    for (const PlacedText& line : files_texts::kGotoEmptyLines) EXPECT_TRUE(shows(s, line));
    EXPECT_FALSE(s.contains("be positioned at"));
  });
  h().keys({K_ENTER}).then([&](const Screen& s) { EXPECT_EQ(s.dump(), before); });
  EXPECT_FALSE(run());
}

// A table of `count` records N C(1), written directly: a million appends through the engine
// would take far longer than the file they make.
void big_table(const std::string& file, std::uint32_t count) {
  std::string header(32, '\0');
  header[0] = 0x03;
  header[1] = 126;
  header[2] = 1;
  header[3] = 1;
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  header[8] = 65;
  header[10] = 2;
  std::string field(32, '\0');
  field[0] = 'N';
  field[11] = 'C';
  field[16] = 1;
  std::ofstream out(file, std::ios::binary);
  out << header << field << '\x0D';
  std::string records;
  for (std::uint32_t i = 0; i < count; ++i) records += " X";
  out << records << '\x1A';
}

TEST_F(FilesTest, GoToReachesEveryRecordOfATablePastNineHundredNinetyNineThousand) {
  big_table(path("BIG.DBF"), 1'000'001);
  open_first(1);
  h().keys({'G'}).then([](const Screen& s) {
    EXPECT_EQ(s.ch(11, 26), 201);
    EXPECT_EQ(s.ch(11, 54), 187);  // one column wider for the seventh digit
    EXPECT_EQ(s.ch(15, 54), 188);
    EXPECT_EQ(s.text(14, 47, 7), "      1");
    EXPECT_EQ(s.ch(14, 54), 186);
  });
  h().type("1000001").keys({K_ENTER}).then(
      [&](const Screen&) { EXPECT_EQ(program().area().recno(), 1'000'001u); });
  h().keys({'G'}).type("1000002").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, files_texts::kGotoLines[2]));  // refused, still asking
  });
  h().keys({K_ESC}).then([&](const Screen&) { EXPECT_EQ(program().area().recno(), 1'000'001u); });
  EXPECT_FALSE(run());
}

struct TabCase {
  int column;
  int key;
  std::vector<int> stuffed;
};

// The keys TAB_KEY puts into the buffer over columns 10, 20, 30 and 15 characters wide (the
// wider of name and field length), and over one column of 69.
TEST(TabKey, StuffsOneKeyFewerThanTheColumnsWithinSeventyCharacters) {
  const int ctrl_right = K_CTRL_RIGHT, ctrl_left = K_CTRL_LEFT, home = K_HOME;
  const std::vector<TabCase> cases = {
      {1, K_TAB, {ctrl_right, ctrl_right, ctrl_right}},
      {4, K_SHIFT_TAB, {ctrl_left, ctrl_left, ctrl_left, home}},
      {4, K_TAB, {}},  // the last column
      {1, K_SHIFT_TAB, {}},  // the first column: not even Home
      {2, K_TAB, {ctrl_right, ctrl_right}},  // 20, 30, 15: the columns run out at 0 left
      {5, K_TAB, {}},  // the rearranged view may stand past the file's fields
      {5, K_SHIFT_TAB, {}},
  };
  for (const TabCase& c : cases) {
    Headless h;
    Controls controls(h.console());
    Program p(controls);
    p.areas.select(1);  // CURRENTFIL
    p.S.slot(1).NUMFIELDS = 4;
    p.S.COLHEAD = ValueArray(4);
    p.S.FIELDLEN = ValueArray(4);
    // The first column's width is its name's; the others' their field lengths.
    const char* names[] = {"A_LONG_NAM", "CITY", "C", "TOTAL"};
    const int lengths[] = {3, 20, 30, 15};
    for (int i = 0; i < 4; ++i) {
      p.S.COLHEAD[i + 1] = Value::character(names[i]);
      p.S.FIELDLEN[i + 1] = Value::number(lengths[i]);
    }
    int column = c.column, key = c.key;
    TAB_KEY(p, column, key);
    std::vector<int> got;
    while (int k = p.console.inkey_now()) got.push_back(k);
    EXPECT_EQ(got, c.stuffed) << c.column << " " << c.key;
  }
  // A column of 69 uses up the budget alone.
  Headless h;
  Controls controls(h.console());
  Program p(controls);
  p.S.slot(1).NUMFIELDS = 2;
  p.S.COLHEAD = ValueArray(2);
  p.S.FIELDLEN = ValueArray(2);
  for (int i = 1; i <= 2; ++i) {
    p.S.COLHEAD[i] = Value::character("WIDE");
    p.S.FIELDLEN[i] = Value::number(69);
  }
  for (int start : {1, 2}) {
    int column = start, key = start == 1 ? K_TAB : K_SHIFT_TAB;
    TAB_KEY(p, column, key);
    EXPECT_EQ(p.console.inkey_now(), 0) << start;
  }
}

TEST_F(FilesTest, TabAndShiftTabShiftTheBrowseByAScreenful) {
  std::vector<FieldInfo> fields;
  const int widths[] = {10, 20, 30, 15, 10, 20, 30, 15};
  for (int i = 0; i < 8; ++i)
    fields.push_back({std::string(1, static_cast<char>('A' + i)), 'C', widths[i], 0, 0});
  std::vector<Value> values;
  for (int i = 0; i < 8; ++i)
    values.push_back(Value::character(std::string(1, static_cast<char>('a' + i))));
  table("WIDE.DBF", fields, {{values}});
  open_first(1).then([](const Screen& s) {
    EXPECT_EQ(s.text(3, 1, 1), "A");
    EXPECT_EQ(s.text(3, 12, 1), "B");
  });
  h().keys({K_TAB}).then([](const Screen& s) {
    EXPECT_EQ(s.text(3, 1, 1), "D");  // three columns panned: D leads the screen
    EXPECT_EQ(s.attr(5, 1), enhanced_of("w+/b,w+/r+"));  // and is current
  });
  h().keys({K_SHIFT_TAB}).then([](const Screen& s) {
    EXPECT_EQ(s.text(3, 1, 1), "A");
    EXPECT_EQ(s.attr(5, 1), enhanced_of("w+/b,w+/r+"));  // Home: the leftmost column
  });
  EXPECT_FALSE(run());
}

}  // namespace
}  // namespace qv::screens
