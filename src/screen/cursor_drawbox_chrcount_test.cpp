// Tests of CURSOR, DRAWBOX, CHRCOUNT and their registration by name.
#include <gtest/gtest.h>

#include <vector>

#include "function_registry.h"
#include "headless.h"
#include "screen_functions.h"
#include "screen_test_support.h"

namespace qv {
namespace {

using namespace qv::test;

// Takes the vector by value because CURSOR wants a span of mutable arguments, which a braced list
// or const row cannot supply.
Value cursor(Console& c, std::vector<CallArg> args) { return CURSOR(c, args); }

// Letter case must not matter, while the mode must: "half" is 7 to 12 in mode 7 but 4 to 7 in mode
// 3.
TEST(Cursor, KeywordsSetTheShapeOfTheMode) {
  struct Case {
    const char* keyword;
    int mode;
    int start, end;
  } cases[] = {
      {"STD", 7, 11, 12},     {"std", 3, 6, 7},       {"Std", 3, 6, 7},
      {"off", 7, 0x20, 0x20}, {"OFF", 3, 0x20, 0x20}, {"half", 7, 7, 12},
      {"HALF", 3, 4, 7},      {"full", 7, 0, 12},     {"Full", 3, 0, 7},
  };
  for (const Case& k : cases) {
    Headless h(k.mode);
    // No keyword yields 1 to 2, so a call that left the shape alone would fail below.
    h.console().adapter().set_cursor_shape(1, 2);
    CURSOR(h.console(), k.keyword);
    EXPECT_EQ(h.console().adapter().cursor_start(), k.start) << k.keyword << " mode " << k.mode;
    EXPECT_EQ(h.console().adapter().cursor_end(), k.end) << k.keyword << " mode " << k.mode;
  }
}

// The keyword must be the whole text, so an extra blank or a missing letter matches nothing. The
// reference to a variable holding "std" fails too, because its type code is not C.
TEST(Cursor, CallsThatFitNothingChangeNothing) {
  Value variable = Value::character("std");
  const std::vector<std::vector<CallArg>> calls = {
      {C("std ")},
      {C(" std")},
      {C("st")},
      {C("stdx")},
      {C("offf")},
      {C("")},
      {N(6)},
      {N(6), C("x")},
      {C("std"), N(1)},
      {N(6), N(7), N(8)},
      {L(true)},
      {CallArg::reference(&variable)},
      {Absent(), Absent()},
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    Headless h;
    h.console().adapter().set_cursor_shape(1, 2);
    EXPECT_TRUE(cursor(h.console(), calls[i]).is_undefined()) << "call " << i;
    EXPECT_EQ(h.console().adapter().cursor_start(), 1) << "call " << i;
    EXPECT_EQ(h.console().adapter().cursor_end(), 2) << "call " << i;
  }
}

// Bit five is 0x20, which is both the start line of "off" and the number 32, so either hides the
// cursor.
TEST(Cursor, VisibilityFollowsBitFiveOfTheStartLine) {
  Headless h;
  Console& c = h.console();
  CURSOR(c, "off");
  EXPECT_FALSE(CURSOR(c));
  CURSOR(c, "STD");
  EXPECT_TRUE(CURSOR(c));
  cursor(c, {N(32), N(0)});
  EXPECT_FALSE(CURSOR(c));
  EXPECT_FALSE(h.screen().cursor_visible());
}

// Fractions are cut before the mask: 262 is 0x106 and leaves 6, -1 leaves 0xFF, 7.9 leaves 7. Both
// modes run because numbers, unlike keywords, do not depend on the mode.
TEST(Cursor, TwoNumbersGiveTheLowEightBits) {
  struct Case {
    double start, end;
    int want_start, want_end;
  } cases[] = {{6, 7, 6, 7}, {32, 0, 0x20, 0}, {256 + 6, 512 + 7, 6, 7}, {-1, 7.9, 0xFF, 7}};
  for (int mode : {3, 7})
    for (const Case& k : cases) {
      Headless h(mode);
      cursor(h.console(), {N(k.start), N(k.end)});
      EXPECT_EQ(h.console().adapter().cursor_start(), k.want_start) << k.start;
      EXPECT_EQ(h.console().adapter().cursor_end(), k.want_end) << k.end;
    }
}

TEST(Cursor, TheCallersTextIsNotChanged) {
  Headless h;
  std::vector<CallArg> args = {C("STD")};
  CURSOR(h.console(), args);
  EXPECT_EQ(args[0].value.text(), "STD");
  EXPECT_EQ(h.console().adapter().cursor_start(), 6);
}

// Row 25 lies below the last row, so the bottom border must appear on row 24 rather than vanish.
// Between the corners at columns 1 and 79 lie 77 cells.
TEST(Drawbox, TheStartUpFrameIsCutToTheLastRow) {
  Headless h;
  Console& c = h.console();
  DRAWBOX(c, kFrame, 1, 1, 25, 79, "gr+/b,w+/r", true);
  const Screen s = h.screen();
  EXPECT_EQ(s.ch(1, 1), 201);
  EXPECT_EQ(s.ch(1, 79), 187);
  EXPECT_EQ(s.ch(24, 79), 188);
  EXPECT_EQ(s.ch(24, 1), 200);
  EXPECT_EQ(s.text(1, 2, 77), std::string(77, '\xCD'));
  EXPECT_EQ(s.text(24, 2, 77), std::string(77, '\xCD'));
  for (int r = 2; r <= 23; ++r) {
    EXPECT_EQ(s.ch(r, 1), 186) << r;
    EXPECT_EQ(s.ch(r, 79), 186) << r;
    EXPECT_EQ(s.text(r, 2, 77), std::string(77, ' ')) << r;
  }
  // The text gr+ is 2 + 4 + 8 = 14 and b after the slash is 16, together 0x1E.
  EXPECT_TRUE(s.attr_run(24, 1, 79, 0x1E));
  EXPECT_TRUE(s.attr_run(12, 1, 79, 0x1E));
  EXPECT_TRUE(s.attr_run(12, 0, 1, 0x07));  // column 0 is outside the box
}

// The x fill covers exactly the box, so the eight cells inside each middle row are either blanked
// or kept.
TEST(Drawbox, ClearingBlanksTheRectangleOtherwiseOnlyTheBorderChanges) {
  for (bool clear : {true, false}) {
    Headless h;
    Console& c = h.console();
    c.set_colour("w/n");
    for (int r = 4; r <= 8; ++r) c.write(r, 8, "xxxxxxxxxx");
    DRAWBOX(c, kSingleBox, 4, 8, 8, 17, "gr++/r+,r+/gr++", clear);
    const Screen s = h.screen();
    EXPECT_EQ(s.text(4, 8, 10), "\xDA" + std::string(8, '\xC4') + "\xBF");
    EXPECT_EQ(s.text(8, 8, 10), "\xC0" + std::string(8, '\xC4') + "\xD9");
    for (int r = 5; r <= 7; ++r) {
      EXPECT_EQ(s.text(r, 9, 8), clear ? std::string(8, ' ') : std::string(8, 'x'));
      // Uncleared cells keep 0x07 from the earlier w/n; the border takes 14 + 64 = 0x4E in both
      // runs.
      EXPECT_TRUE(s.attr_run(r, 9, 8, clear ? 0x4E : 0x07));
      EXPECT_TRUE(s.attr_run(r, 8, 1, 0x4E));
    }
  }
}

// The later write names no colour, so 0x0E shows that the standard pair is still set; the enhanced
// pair w+/r+ gives 15 + 64 = 0x4F.
TEST(Drawbox, TheColourStaysInForceAndTheResultIsZero) {
  Headless h;
  Console& c = h.console();
  std::vector<CallArg> args = {C(kFrame), N(8), N(29), N(17), N(49), C("gr++/n,w+/r+"), L(true)};
  const Value result = DRAWBOX(c, args);
  ASSERT_TRUE(result.is_number());
  EXPECT_EQ(result.number(), 0);
  c.write(10, 31, "Record:");
  EXPECT_TRUE(h.screen().attr_run(10, 31, 7, 0x0E));
  EXPECT_EQ(c.enhanced_attr(), 0x4F);
}

// With one row or one column, opposite borders fall on the same cells. The glyphs pin down that
// the top edge wins over the bottom and the left corners over the right.
TEST(Drawbox, OneRowAndOneColumnBoxes) {
  Headless h;
  Console& c = h.console();
  DRAWBOX(c, kFrame, 3, 10, 3, 14, "w/n", false);
  DRAWBOX(c, kFrame, 6, 20, 9, 20, "w/n", false);
  const Screen s = h.screen();
  EXPECT_EQ(s.text(3, 10, 5), "\xC9\xCD\xCD\xCD\xBB");
  EXPECT_EQ(s.ch(6, 20), 201);
  EXPECT_EQ(s.ch(7, 20), 186);
  EXPECT_EQ(s.ch(8, 20), 186);
  EXPECT_EQ(s.ch(9, 20), 200);
}

// Each row breaks one position of the type pattern, the second by leaving out the last argument.
// The unchanged colour text shows that types are checked before the colour is set.
TEST(Drawbox, ArgumentsOfOtherTypesDrawNothing) {
  const std::vector<std::vector<CallArg>> calls = {
      {N(1), N(1), N(1), N(5), N(5), C("w/n"), L(true)},
      {C(kFrame), N(1), N(1), N(5), N(5), C("w/n")},
      {C(kFrame), N(1), C("1"), N(5), N(5), C("w/n"), L(true)},
      {C(kFrame), N(1), N(1), N(5), N(5), C("w/n"), N(1)},
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    Headless h;
    const std::string before = h.console().save_screen_image();
    std::vector<CallArg> args = calls[i];
    EXPECT_TRUE(DRAWBOX(h.console(), args).is_undefined()) << i;
    EXPECT_EQ(h.console().save_screen_image(), before) << i;
    EXPECT_EQ(h.console().colour_text(), "w/n,n/w") << i;
  }
}

// The five-byte text needs its explicit length, since a plain literal would end at the zero byte;
// only the a before that byte counts.
TEST(Chrcount, CountsTheFirstCharacterUpToAZeroByte) {
  struct Case {
    std::vector<CallArg> args;
    int count;
  } cases[] = {
      {{C("("), C("(A=1).AND.(B=2)")}, 2},
      {{C("'"), C("NAME='SMITH'")}, 2},
      {{C("a"), C("Banana")}, 3},
      {{C("A"), C("Banana")}, 0},
      {{C("ab"), C("Banana")}, 3},
      {{C(""), C("Banana")}, 0},
      {{C("a"), C("")}, 0},
      {{C("a"), C(std::string("ba\0na", 5))}, 1},
      {{CallArg::plain(Value::memo("\"")), CallArg::plain(Value::memo("say \"hi\""))}, 2},
      {{C("a")}, -1},
      {{C("a"), C("a"), C("a")}, -1},
      {{N(1), C("1")}, -1},
      {{C("1"), N(1)}, -1},
      {{}, -1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Value v = CHRCOUNT(cases[i].args);
    ASSERT_TRUE(v.is_number()) << i;
    EXPECT_EQ(v.number(), cases[i].count) << i;
  }
}

TEST(ScreenFunctions, AreCalledByNameThroughTheRegistry) {
  Headless h;
  FunctionRegistry registry;
  register_screen_functions(registry, h.console());
  for (const char* name : {"savebox", "RESTBOX", "Cursor", "DRAWBOX", "chrcount", "ISCOLOR"})
    ASSERT_NE(registry.find(name), nullptr) << name;

  std::vector<CallArg> box = {C(kFrame), N(2), N(2), N(4), N(6), C("w+/b"), L(true)};
  (*registry.find("DRAWBOX"))(box);
  EXPECT_EQ(h.screen().ch(2, 2), 201);
  std::vector<CallArg> region = {N(2), N(2), N(4), N(6)};
  const Value image = (*registry.find("SAVEBOX"))(region);
  // Rows 2 to 4 and columns 2 to 6 make 3 x 5 cells of two bytes after the 4-byte header, 34 in
  // all.
  EXPECT_EQ(image.text().size(), 4u + 2 * 5 * 3);
  std::vector<CallArg> off = {C("OFF")};
  (*registry.find("CURSOR"))(off);
  std::vector<CallArg> none;
  // Sees the cursor hidden by the OFF call above, so the order of the two matters.
  EXPECT_FALSE((*registry.find("CURSOR"))(none).logical_value());
  EXPECT_TRUE((*registry.find("ISCOLOR"))(none).logical_value());
  std::vector<CallArg> count = {C("n"), C("banana")};
  EXPECT_EQ((*registry.find("CHRCOUNT"))(count).number(), 2);
}

}  // namespace
}  // namespace qv
