// Tests of colour texts, output, clears, boxes and whole-screen save and restore.
#include <gtest/gtest.h>

#include "colour_text.h"
#include "headless.h"
#include "value.h"

namespace qv {
namespace {

// These tests feed colour texts to the parser directly and drive the Console through the scripted
// back end, then read the adapter's cells back as characters and attributes. A fixture is built
// inside each test, so no screen or cursor state passes between them. An attribute byte holds the
// background in its high half and the foreground in its low half. A Screen looks at the live
// adapter, so it shows whatever was drawn last.
TEST(ColourText, StandardAndEnhancedAttributes) {
  struct Case {
    const char* text;
    int standard, enhanced;
  } cases[] = {
      {"gr+/b,w+/r", 0x1E, 0x4F},      {"w+/b,w+/r+", 0x1F, 0x4F}, {"gr++/n,w+/r+", 0x0E, 0x4F},
      {"gr++/r+,r+/gr++", 0x4E, 0x6C}, {"n/b,b/w+", 0x10, 0x79},   {"w/n,n/w", 0x07, 0x70},
      {"w+/n,n/w+", 0x0F, 0x78},       {"GR+/B,W+/R", 0x1E, 0x4F}, {"w*/b,n/w", 0x97, 0x70},
      {"rg/n,bg/n", 0x06, 0x03},
  };
  for (const Case& k : cases) {
    const ColourSetting s = parse_colour_text(k.text);
    EXPECT_EQ(s.standard, k.standard) << k.text;
    EXPECT_EQ(s.enhanced, k.enhanced) << k.text;
  }
}

TEST(ColourText, MissingPairsKeepTheirColour) {
  const ColourSetting base{0x1E, 0x4F};
  EXPECT_EQ(parse_colour_text("w/n", base).enhanced, 0x4F);
  EXPECT_EQ(parse_colour_text("w/n", base).standard, 0x07);
  EXPECT_EQ(parse_colour_text(",n/w", base).standard, 0x1E);
  EXPECT_EQ(parse_colour_text(",n/w", base).enhanced, 0x70);
  EXPECT_EQ(parse_colour_text("", base).standard, 0x1E);
}

TEST(Console, WritesValuesInTheStandardColourAndCutsAtTheRightEdge) {
  Headless h;
  Console& c = h.console();
  c.set_colour("gr+/b,w+/r");
  c.say(3, 5, Value::number(1234), "999,999");
  c.say(4, 5, Value::number(12.5, 6, 2));
  c.say(5, 5, Value::date(Date::from_ymd(2026, 3, 7)));
  c.say(6, 5, Value::logical(true));
  // Columns 75 to 79 hold five of the eight characters; the rest are dropped, and the cursor stops
  // at column 79 instead of moving to 80.
  c.write(7, 75, "ABCDEFGH");
  const Screen s = h.screen();
  EXPECT_EQ(s.text(3, 5, 7), "  1,234");
  EXPECT_EQ(s.text(4, 5, 6), " 12.50");
  EXPECT_EQ(s.text(5, 5, 8), "03/07/26");
  EXPECT_EQ(s.text(6, 5, 1), "T");
  EXPECT_EQ(s.text(7, 75, 5), "ABCDE");
  EXPECT_EQ(s.text(8, 0, 3), "   ");  // nothing wrapped onto the next row
  EXPECT_TRUE(s.attr_run(3, 5, 7, 0x1E));
  EXPECT_EQ(s.cursor_row(), 7);
  EXPECT_EQ(s.cursor_col(), 79);
}

TEST(Console, ClearScreenHomesTheCursorAndRunsTheClearHook) {
  Headless h;
  Console& c = h.console();
  int dropped = 0;
  c.set_clear_hook([&] { ++dropped; });
  c.write(10, 10, "text");
  c.set_colour("w+/b");
  c.clear_screen();
  const Screen s = h.screen();
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(s.cursor_row(), 0);
  EXPECT_EQ(s.cursor_col(), 0);
  EXPECT_EQ(s.text(10, 10, 4), "    ");
  // The blanks take the colour in force at the clear, 0x1F, not the one the text was written in.
  for (int r = 0; r < 25; ++r) EXPECT_TRUE(s.attr_run(r, 0, 80, 0x1F)) << r;
}

TEST(Console, ClearsAreCutToTheScreen) {
  struct Case {
    int top, left, bottom, right;
    int cleared;  // cells blanked
  } cases[] = {
      {2, 3, 4, 5, 9},  {20, 70, 30, 90, 5 * 10}, {24, 79, 24, 79, 1}, {5, 5, 4, 10, 0},
      {-1, 0, 3, 3, 0}, {25, 0, 30, 10, 0},       {0, 80, 3, 90, 0},
  };
  // The far edges are clipped: 20,70,30,90 leaves rows 20 to 24 and columns 70 to 79, 50 cells. A
  // negative top is not moved to 0; it clears nothing, like an inverted rectangle or one that
  // starts off the screen.
  for (const Case& k : cases) {
    Headless h;
    Console& c = h.console();
    for (int r = 0; r < 25; ++r) c.write(r, 0, std::string(80, 'x'));
    c.clear_rect(k.top, k.left, k.bottom, k.right);
    int blanks = 0;
    const Screen s = h.screen();
    for (int r = 0; r < 25; ++r)
      for (char ch : s.row(r)) blanks += ch == ' ';
    EXPECT_EQ(blanks, k.cleared) << k.top << "," << k.left << "," << k.bottom << "," << k.right;
  }
  Headless h;
  h.console().write(3, 0, std::string(80, 'x'));
  h.console().clear_to_end_of_line(3, 70);
  EXPECT_EQ(h.screen().row(3), std::string(70, 'x') + std::string(10, ' '));
}

TEST(Console, ABoxWithANinthCharacterFillsItsInside) {
  Headless h;
  Console& c = h.console();
  // The first eight characters run clockwise from the top left corner, alternating corner and
  // edge; the ninth fills the inside.
  c.draw_box(2, 2, 5, 6, "12345678.");
  const Screen s = h.screen();
  EXPECT_EQ(s.text(2, 2, 5), "12223");
  EXPECT_EQ(s.text(3, 2, 5), "8...4");
  EXPECT_EQ(s.text(4, 2, 5), "8...4");
  EXPECT_EQ(s.text(5, 2, 5), "76665");
}

TEST(Console, WholeScreenSaveAndRestore) {
  Headless h;
  Console& c = h.console();
  c.set_colour("gr+/b");
  c.write(0, 0, "first");
  c.save_screen();
  const std::string image = c.save_screen_image();
  // 80 columns by 25 rows, with a character and an attribute byte for each cell.
  ASSERT_EQ(image.size(), 4000u);
  c.clear_screen();
  c.write(0, 0, "second");
  c.restore_screen();
  EXPECT_EQ(h.screen().text(0, 0, 6), "first ");
  EXPECT_EQ(h.screen().attr(0, 0), 0x1E);
  c.clear_screen();
  c.restore_screen_image(image);
  EXPECT_EQ(h.screen().text(0, 0, 5), "first");
}

TEST(Console, ColourOrMonochromeFromTheBackEndAndNoColor) {
  {
    Headless colour(3), mono(7);
    EXPECT_TRUE(colour.console().is_colour());
    EXPECT_EQ(colour.console().adapter().mode(), 3);
    EXPECT_FALSE(mono.console().is_colour());
    EXPECT_EQ(mono.console().adapter().mode(), 7);
    EXPECT_EQ(mono.console().adapter().cursor_start(), 11);
  }
  VirtualClock clock;
  HeadlessBackend backend(clock, true);
  ::setenv("NO_COLOR", "1", 1);
  // The variable counts at construction: this console stays monochrome after it is unset, though
  // the back end reports colour to both.
  Console asked_for_none(backend, clock);
  ::unsetenv("NO_COLOR");
  Console coloured(backend, clock);
  EXPECT_FALSE(asked_for_none.is_colour());
  EXPECT_TRUE(coloured.is_colour());
}

}  // namespace
}  // namespace qv
