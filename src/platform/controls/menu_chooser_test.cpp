// Screen tests of the light-bar menu and the list chooser.
#include <gtest/gtest.h>

#include "control_keys.h"
#include "headless.h"
#include "light_bar_menu.h"
#include "list_chooser.h"

namespace qv {
namespace {

// Runs the menu and the chooser on a headless console with scripted keys and compares the results
// and the screen with what is expected. Keys and screen checks are queued in order before h.run()
// starts the control, so each then() sees the state left by the keys ahead of it. Choices count
// from 1, and 0 means that nothing was chosen. The last test needs no console: it applies the
// scrolling arithmetic directly to a ChooserState, whose positions count from 0.
constexpr std::uint8_t kStd = 0x1E;  // "gr+/b,w+/r"
constexpr std::uint8_t kEnh = 0x4F;

// One row of the key table: `initial` is the prompt lit at the start and `chosen` the expected
// result, both counted from 1, with 0 expected after Esc.
struct MenuCase {
  const char* name;
  bool wrap;
  int initial;
  std::vector<int> keys;
  int chosen;
};

TEST(LightBarMenuTest, ChoiceByKeys) {
  const MenuCase cases[] = {
      {"enter on the first", true, 1, {K_ENTER}, 1},
      {"down twice", true, 1, {K_DOWN, K_DOWN, K_ENTER}, 3},
      {"right and left move too", true, 1, {K_RIGHT, K_RIGHT, K_LEFT, K_ENTER}, 2},
      {"wrap up from the first", true, 1, {K_UP, K_ENTER}, 3},
      {"wrap down from the last", true, 3, {K_DOWN, K_ENTER}, 1},
      {"no wrap stops at the first", false, 1, {K_UP, K_ENTER}, 1},
      {"no wrap stops at the last", false, 1, {K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_ENTER}, 3},
      {"end and home", false, 1, {K_END, K_ENTER}, 3},
      {"home", false, 3, {K_HOME, K_ENTER}, 1},
      {"esc", true, 2, {K_DOWN, K_ESC}, 0},
      {"first letter chooses", true, 1, {'n'}, 2},
      {"other keys do nothing", true, 1, {K_F2, 'z', K_ENTER}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own console and menu, so no keys or prompts carry over from the case
    // before.
    Headless h;
    h.console().set_colour("gr+/b,w+/r");
    LightBarMenu m(h.console());
    m.prompt(5, 54, "Yes");
    m.prompt(6, 54, "No ");
    m.prompt(7, 54, "Abort");
    // -1 is no valid choice, so a result that was never assigned cannot pass for the 0 of Esc.
    int got = -1;
    h.keys(c.keys);
    EXPECT_TRUE(h.run([&] { got = m.choose(c.wrap, c.initial); }));
    EXPECT_EQ(got, c.chosen);
    // choose() uses up the prompts, after Esc as well as after a choice, so the same menu can take
    // a new set.
    EXPECT_EQ(m.pending(), 0);
  }
}

TEST(LightBarMenuTest, BarInTheEnhancedColourAndHelpKeepsIt) {
  Headless h;
  h.console().set_colour("gr+/b,w+/r");
  LightBarMenu m(h.console());
  int helps = 0;
  // The bound key runs its handler inside the wait and does not end the menu: the bar is still on
  // the second prompt afterwards, and Enter gives 2.
  h.console().bind_key(K_F1, [&](const WaitContext&) { ++helps; });
  m.prompt(20, 50, "Yes");
  m.prompt(20, 55, "No ");
  h.then([](const Screen& s) {
     EXPECT_TRUE(s.attr_run(20, 50, 3, kEnh));
     EXPECT_TRUE(s.attr_run(20, 55, 3, kStd));
     EXPECT_EQ(s.cursor_col(), 50);
   })
      .keys({K_RIGHT, K_F1})
      .then([](const Screen& s) {
        EXPECT_TRUE(s.attr_run(20, 50, 3, kStd));
        EXPECT_TRUE(s.attr_run(20, 55, 3, kEnh));
        EXPECT_EQ(s.text(20, 55, 3), "No ");
      })
      .keys({K_ENTER});
  int got = 0;
  EXPECT_TRUE(h.run([&] { got = m.choose(true); }));
  EXPECT_EQ(got, 2);
  EXPECT_EQ(helps, 1);
}

TEST(LightBarMenuTest, NoPromptsReturnsAtOnce) {
  Headless h;
  LightBarMenu m(h.console());
  int got = -1;
  // No keys are queued here, so the menu has to return without waiting for one.
  EXPECT_TRUE(h.run([&] { got = m.choose(true); }));
  EXPECT_EQ(got, 0);
}

// Gives FILE1.DBF to FILEn.DBF, numbered like the chooser's results, so that a file's number is
// also its expected choice.
std::vector<std::string> names(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back("FILE" + std::to_string(i) + ".DBF");
  return out;
}

TEST(ListChooserTest, ShrinksToTheEntriesAndStopsAtTheFirstEmptyText) {
  Headless h;
  // The screen is first painted in another colour, so that a row the chooser leaves alone can be
  // told from one it has cleared in its own standard colour.
  h.console().set_colour("w/n");
  h.console().clear_screen();
  h.console().set_colour("gr+/b,w+/r");
  ValueArray list(6);
  list[1] = Value::character("EXIT TO DOS");
  list[2] = Value::character("ORDERS.DBF");
  list[3] = Value::character(" ");  // a blank entry is an entry
  list[4] = Value::character("");
  list[5] = Value::character("HIDDEN.DBF");
  // Three entries count: the single blank is one of them, while the empty text at 4 ends the list
  // and hides element 5.
  EXPECT_EQ(leading_texts(list).size(), 3u);
  h.then([](const Screen& s) {
     EXPECT_EQ(s.text(7, 9, 12), "EXIT TO DOS ");
     EXPECT_TRUE(s.attr_run(7, 9, 12, kEnh));
     EXPECT_EQ(s.text(8, 9, 12), "ORDERS.DBF  ");
     EXPECT_TRUE(s.attr_run(8, 9, 12, kStd));
     EXPECT_TRUE(s.attr_run(9, 9, 12, kStd));
     // The bottom shrank to three rows: row 10 is untouched.
     EXPECT_TRUE(s.attr_run(10, 9, 12, 0x07));
     EXPECT_EQ(s.cursor_row(), 7);
   }).keys({K_DOWN, K_DOWN, K_DOWN, K_ENTER});  // the third Down finds no fourth entry
  int got = 0;
  // The area allows fifteen rows, 7 to 21, but only rows 7 to 9 are used for the three entries.
  EXPECT_TRUE(h.run([&] { got = achoice(h.console(), 7, 9, 21, 20, list); }));
  EXPECT_EQ(got, 3);
}

TEST(ListChooserTest, ScrollsWhenThereAreMoreEntriesThanRows) {
  Headless h;
  h.console().set_colour("gr+/b,w+/r");
  const auto items = names(30);
  // Five Downs go from entry 1 to entry 6. With five rows the window must then start at entry 2;
  // PgDn adds five to both, giving entry 11 in a window from entry 7.
  h.keys(std::vector<int>(5, K_DOWN))
      .then([](const Screen& s) {
        // Rows 9..13: five rows; the sixth entry scrolled the window by one.
        EXPECT_EQ(s.text(9, 44, 12), "FILE2.DBF   ");
        EXPECT_EQ(s.text(13, 44, 12), "FILE6.DBF   ");
        EXPECT_TRUE(s.attr_run(13, 44, 12, kEnh));
        EXPECT_EQ(s.cursor_row(), 13);
      })
      .keys({K_PGDN})
      .then([](const Screen& s) {
        EXPECT_EQ(s.text(9, 44, 12), "FILE7.DBF   ");
        EXPECT_TRUE(s.attr_run(13, 44, 12, kEnh));
        EXPECT_EQ(s.text(13, 44, 12), "FILE11.DBF  ");
      })
      .keys({K_END})
      .then([](const Screen& s) {
        EXPECT_EQ(s.text(13, 44, 12), "FILE30.DBF  ");
        EXPECT_EQ(s.text(9, 44, 12), "FILE26.DBF  ");
      })
      .keys({K_HOME})
      .then([](const Screen& s) { EXPECT_TRUE(s.attr_run(9, 44, 12, kEnh)); })
      .type("F")
      .keys({K_ENTER});  // the next entry starting with F
  int got = 0;
  EXPECT_TRUE(h.run([&] { got = achoice(h.console(), 9, 44, 13, 55, items); }));
  // Home returned to entry 1, and the letter search starts after the current entry, so F finds
  // entry 2. Unlike in the menu, a letter only moves the bar here and Enter has to confirm.
  EXPECT_EQ(got, 2);
}

TEST(ListChooserTest, EscAndEmptyList) {
  Headless h;
  int got = -1;
  EXPECT_TRUE(h.run([&] { got = achoice(h.console(), 5, 5, 10, 20, std::vector<std::string>{}); }));
  EXPECT_EQ(got, 0);  // no key was waited for
  // The same console is run a second time. Esc gives 0 although the bar had moved to entry 2.
  h.keys({K_DOWN, K_ESC});
  EXPECT_TRUE(h.run([&] { got = achoice(h.console(), 5, 5, 10, 20, names(3)); }));
  EXPECT_EQ(got, 0);
}

TEST(ListChooserTest, HelpReturnsToTheSameEntry) {
  Headless h;
  h.console().set_colour("gr+/b,w+/r");
  // The handler receives the context that was passed to achoice(). It wipes the screen and puts it
  // back, as a help page would, and the bar must still be on row 8 afterwards.
  h.console().bind_key(K_F1, [&](const WaitContext& w) {
    EXPECT_EQ(w.procedure, "EDITFILE");
    const std::string saved = h.console().save_screen_image();
    h.console().clear_screen();
    h.console().restore_screen_image(saved);
  });
  h.keys({K_DOWN, K_F1})
      .then([](const Screen& s) { EXPECT_TRUE(s.attr_run(8, 9, 12, kEnh)); })
      .keys({K_ENTER});
  int got = 0;
  EXPECT_TRUE(h.run([&] {
    got = achoice(h.console(), 7, 9, 21, 20, names(4), {"EDITFILE", 1, ""});
  }));
  EXPECT_EQ(got, 2);
}

TEST(ChooserStateTest, MoveToClampsAndScrolls) {
  // In the fourth case, 99 is limited to the last index, 9, and four rows ending there put the top
  // at 9 - 4 + 1 = 6. In the fifth, -5 becomes 0 and pulls the top back from 3 to 0.
  struct Case {
    int count, rows, current, top, to, want_current, want_top;
  } cases[] = {
      {10, 4, 0, 0, 3, 3, 0},  {10, 4, 3, 0, 4, 4, 1},  {10, 4, 4, 1, 0, 0, 0},
      {10, 4, 0, 0, 99, 9, 6}, {10, 4, 5, 3, -5, 0, 0}, {3, 3, 0, 0, 2, 2, 0},
  };
  for (const auto& c : cases) {
    ChooserState st{c.count, c.rows, c.current, c.top};
    st.move_to(c.to);
    EXPECT_EQ(st.current, c.want_current);
    EXPECT_EQ(st.top, c.want_top);
  }
}

}  // namespace
}  // namespace qv
