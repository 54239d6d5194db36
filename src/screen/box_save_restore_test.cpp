// Tests of SAVEBOX and RESTBOX: image layout, argument forms, failures, access modes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "colour_override.h"
#include "headless.h"
#include "screen_functions.h"
#include "screen_test_support.h"

namespace qv {
namespace {

using namespace qv::test;

// Taking the arguments by value lets a test pass a braced list, while SAVEBOX still receives a
// named vector it can bind to.
Value save(Console& c, std::vector<CallArg> args) { return SAVEBOX(c, args); }
void restore(Console& c, std::vector<CallArg> args) { RESTBOX(c, args); }

// Fills the screen with a pattern that differs in every cell, character and attribute.
void paint(Console& c, int seed) {
  // The letter runs along r + col + seed modulo 26, so neighbours differ and two paints with seeds
  // 1 and 9 put another letter in every cell: at (0,0) 'B' becomes 'J'. Tests that paint twice
  // rely on this to tell a restored cell from one that was merely left alone.
  for (int r = 0; r < 25; ++r)
    for (int col = 0; col < 80; ++col)
      c.adapter().put(r, col, static_cast<std::uint8_t>('A' + (r + col + seed) % 26),
                      static_cast<std::uint8_t>((r * 7 + col * 3 + seed) & 0xFF));
}

// The header is left + 1, top + 1, width, height, column before row. For rows 10..14 and columns
// 25..55 that is 26, 11, 31, 5, and the size is 4 + 31 * 5 * 2 = 314. The full screen gives 4 + 80
// * 25 * 2 = 4004.
TEST(Savebox, ImageSizeAndHeader) {
  struct Case {
    int top, left, bottom, right;
    std::size_t size;
    std::uint8_t header[4];
  } cases[] = {
      {0, 0, 24, 79, 4004, {1, 1, 80, 25}},
      {10, 25, 14, 55, 314, {26, 11, 31, 5}},
      {24, 79, 24, 79, 6, {80, 25, 1, 1}},
  };
  for (const Case& k : cases) {
    Headless h;
    const Value image = save(h.console(), {N(k.top), N(k.left), N(k.bottom), N(k.right)});
    ASSERT_TRUE(image.is_character()) << k.top << "," << k.left;
    ASSERT_EQ(image.text().size(), k.size);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<std::uint8_t>(image.text()[i]), k.header[i]);
  }
}

TEST(Savebox, CellsAreCharacterThenAttributeInBothAccessModes) {
  for (bool direct : {true, false}) {
    Headless h;
    paint(h.console(), 3);
    const Value image = save(h.console(), {N(10), N(25), N(14), N(55), L(direct)});
    ASSERT_EQ(image.text().size(), 314u);
    const std::string& b = image.text();
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 31; ++c) {
        // Rows follow one another without padding, two bytes a cell after the four header bytes.
        // Row 1, column 2 of the box lies at 4 + (31 + 2) * 2 = 70, and the last cell at 312 and
        // 313, which ends the 314 bytes.
        const std::size_t at = 4 + (r * 31 + c) * 2;
        EXPECT_EQ(static_cast<std::uint8_t>(b[at]), h.console().adapter().char_at(10 + r, 25 + c));
        EXPECT_EQ(static_cast<std::uint8_t>(b[at + 1]),
                  h.console().adapter().attr_at(10 + r, 25 + c));
      }
  }
}

TEST(Savebox, ArgumentsThatFitNoFormReturnNoValue) {
  // The by-reference argument below keeps this variable's address, so it must outlive the whole
  // table of calls.
  Value shared = Value::number(5);
  const std::vector<std::vector<CallArg>> calls = {
      {N(5), N(5), N(4), N(10)},  // bottom above top
      {N(5), N(11), N(6), N(10)},  // right left of left
      {N(0), N(0), N(25), N(79)},  // row 25
      {N(0), N(0), N(24), N(80)},  // column 80
      {N(-1), N(0), N(5), N(5)},  // row -1
      {C("x"), N(0), N(5), N(5)},  // text first
      {N(0), N(0), N(5)},  // three numbers
      {},  // nothing
      {N(0), N(0), N(5), N(5), C("x")},  // fifth not logical
      {N(0), Absent(), N(5), N(5)},  // a gap
      {N(0), N(0), N(5), CallArg::reference(&shared)},
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    Headless h;
    EXPECT_TRUE(save(h.console(), calls[i]).is_undefined()) << "call " << i;
  }
  // Arguments past the fifth are not looked at.
  Headless h;
  // An absent fifth argument is accepted where a text fifth is refused above, and the text in
  // sixth place does no harm.
  EXPECT_TRUE(save(h.console(), {N(0), N(0), N(5), N(5), Absent(), C("x")}).is_character());
}

TEST(BoxImages, DirectAccessUsesTheSegmentOfTheMode) {
  for (int mode : {3, 7}) {
    Headless h(mode);
    VideoAdapter& a = h.console().adapter();
    // Mode 7 has its screen at segment B000, mode 3 at B800. Each mode is run with a mark in both
    // segments, so an access that used one fixed segment would fail in one of the two runs.
    const std::uint16_t own = mode == 7 ? 0xB000 : 0xB800;
    const std::uint16_t other = mode == 7 ? 0xB800 : 0xB000;
    // Offset 0 is the character of cell (0,0) and offset 2 that of cell (0,1), attributes lying
    // between them. In the image of these two cells they come back at 4 and 6, after the header.
    a.memory(own)[0] = 'O';
    a.memory(other)[2] = 'X';
    const Value image = save(h.console(), {N(0), N(0), N(0), N(1)});
    ASSERT_EQ(image.text().size(), 8u);
    EXPECT_EQ(image.text()[4], 'O') << "mode " << mode;
    EXPECT_EQ(image.text()[6], ' ') << "mode " << mode;  // the other segment is not the screen
    // A hand-made image of one cell: its header says column 1, row 1, size 1 by 1, but the two
    // leading numbers place it at (5,5) instead.
    std::vector<CallArg> args = {N(5), N(5),
                                 C(std::string("\x01\x01\x01\x01"
                                               "R\x1e",
                                               6))};
    RESTBOX(h.console(), args);
    EXPECT_EQ(a.char_at(5, 5), 'R') << "mode " << mode;
    EXPECT_EQ(a.attr_at(5, 5), 0x1E) << "mode " << mode;
    EXPECT_NE(a.memory(other)[VideoAdapter::offset(5, 5)], 'R') << "mode " << mode;
  }
}

TEST(Restbox, PutsBackExactlyWhatWasSavedWithTheCursorUnchanged) {
  // Leaving out the logical must behave like true, direct access; only an explicit false goes
  // through the BIOS calls.
  struct Form {
    std::vector<CallArg> extra;  // after the image
    bool bios;
  } forms[] = {{{}, false}, {{L(true)}, false}, {{L(false)}, true}};
  for (const Form& f : forms) {
    Headless h;
    Console& c = h.console();
    paint(c, 1);
    c.adapter().set_cursor_position(0, 3, 4);
    c.adapter().set_cursor_shape(6, 7);
    const Value image = save(c, {N(10), N(25), N(14), N(55), L(!f.bios)});
    // Taken before the second paint, this copy of the whole screen is the reference for the inside
    // of the box. It is indexed with VideoAdapter::offset, as it is laid out like video memory.
    const std::string before = c.save_screen_image();
    paint(c, 9);
    std::vector<CallArg> args = {CallArg::plain(image)};
    args.insert(args.end(), f.extra.begin(), f.extra.end());
    // Read after both paints and the save, so that only cells written by the restore can raise the
    // count.
    const auto calls = c.adapter().bios_cell_calls();
    restore(c, args);
    EXPECT_EQ(c.adapter().bios_cell_calls() > calls, f.bios);
    for (int r = 0; r < 25; ++r)
      for (int col = 0; col < 80; ++col) {
        const bool inside = r >= 10 && r <= 14 && col >= 25 && col <= 55;
        const int at = VideoAdapter::offset(r, col);
        if (inside) {
          EXPECT_EQ(c.adapter().char_at(r, col), static_cast<std::uint8_t>(before[at]));
          EXPECT_EQ(c.adapter().attr_at(r, col), static_cast<std::uint8_t>(before[at + 1]));
        } else {
          // Outside the box the second pattern, seed 9, must still stand; a restore that wrote too
          // much would bring back letters of seed 1.
          EXPECT_EQ(c.adapter().char_at(r, col),
                    static_cast<std::uint8_t>('A' + (r + col + 9) % 26));
        }
      }
    EXPECT_EQ(c.adapter().cursor_row(), 3);
    EXPECT_EQ(c.adapter().cursor_col(), 4);
    EXPECT_EQ(c.adapter().cursor_start(), 6);
    EXPECT_EQ(c.adapter().cursor_end(), 7);
  }
}

// The image is saved at (10,20) in gr+/b, attribute 0x1E. Leading numbers move it to (2,3), a
// colour text replaces the saved attributes, and a final false switches to BIOS access. A form
// without one of these parts falls back to the header's position, the saved attributes or direct
// access.
TEST(Restbox, EveryFormPlacesColoursAndAccessesAsItsRowSays) {
  struct Case {
    const char* name;
    std::vector<CallArg> before_image;
    std::vector<CallArg> after_image;
    int row, col;
    int attr;  // -1: as saved
    bool bios;
  } cases[] = {
      {"N N C C L", {N(2), N(3)}, {C("w+/n"), L(false)}, 2, 3, 0x0F, true},
      {"N N C C", {N(2), N(3)}, {C("w+/n")}, 2, 3, 0x0F, false},
      {"N N C L", {N(2), N(3)}, {L(false)}, 2, 3, -1, true},
      {"N N C", {N(2), N(3)}, {}, 2, 3, -1, false},
      {"C C L", {}, {C("n/w"), L(false)}, 10, 20, 0x70, true},
      {"C C", {}, {C("n/w")}, 10, 20, 0x70, false},
      {"C L", {}, {L(true)}, 10, 20, -1, false},
      {"C", {}, {}, 10, 20, -1, false},
  };
  for (const Case& k : cases) {
    Headless h;
    Console& c = h.console();
    c.set_colour("gr+/b");
    c.write(10, 20, "ABCD");
    c.write(11, 20, "EFGH");
    const Value image = save(c, {N(10), N(20), N(11), N(23)});
    // Clearing in another colour removes the text and the 0x1E, so both can only be found again if
    // the restore drew them, even where the box returns to its old place.
    c.set_colour("w/n");
    c.clear_screen();
    std::vector<CallArg> args = k.before_image;
    args.push_back(CallArg::plain(image));
    args.insert(args.end(), k.after_image.begin(), k.after_image.end());
    const auto calls = c.adapter().bios_cell_calls();
    restore(c, args);
    const Screen s = h.screen();
    EXPECT_EQ(s.text(k.row, k.col, 4), "ABCD") << k.name;
    EXPECT_EQ(s.text(k.row + 1, k.col, 4), "EFGH") << k.name;
    EXPECT_TRUE(s.attr_run(k.row, k.col, 4, static_cast<std::uint8_t>(k.attr < 0 ? 0x1E : k.attr)))
        << k.name;
    EXPECT_EQ(c.adapter().bios_cell_calls() > calls, k.bios) << k.name;
  }
}

TEST(Restbox, RefusedCallsDrawNothing) {
  // This console only supplies a valid 2 by 2 image; each refused call gets a fresh one, so that
  // no call sees what another left.
  Headless probe;
  const Value image = SAVEBOX(probe.console(), 0, 0, 1, 1);
  // The short image declares 5 by 5 cells, 50 bytes, and brings 5. In the last one the length 6 is
  // given because the text starts with a zero byte, and the literal is split because A and B would
  // otherwise be read as part of the hex escape.
  const std::vector<std::vector<CallArg>> calls = {
      {N(25), N(0), CallArg::plain(image)},
      {N(-1), N(0), CallArg::plain(image)},
      {N(0), N(80), CallArg::plain(image)},
      {CallArg::plain(image), C("w /n")},  // a blank
      {CallArg::plain(image), C("")},
      {CallArg::plain(image), C("w/x")},
      {CallArg::plain(Value())},  // what a failed SAVEBOX gives
      {},
      {N(1), CallArg::plain(image)},
      {C("\x01\x01\x05\x05short")},  // shorter than its header says
      {C(std::string("\x00\x01\x01\x01"
                     "AB",
                     6))},  // header position off the screen
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    Headless h;
    Console& c = h.console();
    // The probe's image is blank and its header points to the top left corner, so these letters
    // lie exactly under it and any drawing there would show.
    c.write(0, 0, "zz");
    c.write(1, 0, "zz");
    const std::string before = c.save_screen_image();
    restore(c, calls[i]);
    EXPECT_EQ(c.save_screen_image(), before) << "call " << i;
  }
}

// Zero is a real position here, not a sign that none was given: otherwise the text would return to
// (10,25), where the header puts it.
TEST(Restbox, RowAndColumnZeroPutTheRectangleAtTheTopLeft) {
  Headless h;
  Console& c = h.console();
  c.write(10, 25, "HELLO");
  const Value image = SAVEBOX(c, 10, 25, 10, 29);
  std::vector<CallArg> args = {N(0), N(0), CallArg::plain(image)};
  RESTBOX(c, args);
  EXPECT_EQ(h.screen().text(0, 0, 5), "HELLO");
}

TEST(Restbox, ARectanglePastTheEdgeIsCutNotWrapped) {
  Headless h;
  Console& c = h.console();
  c.write(0, 0, "ABCDEFGHIJ");
  const Value image = SAVEBOX(c, 0, 0, 0, 9);
  c.clear_screen();
  std::vector<CallArg> args = {N(24), N(75), CallArg::plain(image)};
  RESTBOX(c, args);
  // Ten cells from column 75 leave room for five, columns 75 to 79; F to J are dropped.
  EXPECT_EQ(h.screen().text(24, 75, 5), "ABCDE");
  EXPECT_EQ(h.screen().text(0, 0, 5), "     ");  // nothing wrapped round
}

// The letters add up in any order, gr and rg both giving 6; a plus adds 8 and a star 0x80, only in
// the foreground and however often repeated. So gr++/r+ is 0x4E and w/b* stays 0x17. What follows
// the comma is not checked, but a blank or unknown letter in the first pair makes the text
// invalid.
TEST(ColourOverride, AttributeOfTheFirstPair) {
  struct Case {
    const char* text;
    int attr;  // -1: invalid
  } cases[] = {
      {"gr+/b,w+/r", 0x1E},
      {"w/n,n/w", 0x07},
      {"n/b,b/w+", 0x10},
      {"w+/n,n/w+", 0x0F},
      {"gr++/r+,r+/gr++", 0x4E},
      {"GR+/B", 0x1E},
      {"w*/n", 0x87},
      {"w/b*", 0x17},
      {"rg/w", 0x76},
      {"/", 0x00},
      {"w/n,garbage here", 0x07},
      {"", -1},
      {" w/n", -1},
      {"w /n", -1},
      {"w/x", -1},
      {"y/b", -1},
  };
  for (const Case& k : cases) {
    const auto attr = parse_colour_override(k.text);
    if (k.attr < 0) {
      EXPECT_FALSE(attr.has_value()) << k.text;
    } else {
      // An assertion that stops the test, because the next line dereferences the optional.
      ASSERT_TRUE(attr.has_value()) << k.text;
      EXPECT_EQ(*attr, k.attr) << k.text;
    }
  }
}

TEST(Restbox, ColourOverrideReplacesEveryAttribute) {
  Headless h;
  Console& c = h.console();
  paint(c, 5);
  const Value image = SAVEBOX(c, 2, 2, 6, 40);
  std::vector<CallArg> args = {CallArg::plain(image), C("w+/n,n/w+")};
  RESTBOX(c, args);
  const Screen s = h.screen();
  for (int r = 2; r <= 6; ++r) {
    // Columns 2 to 40 are 39 cells, the same row length by which the image is indexed below. All
    // must be 0x0F, from the first pair w+/n alone.
    EXPECT_TRUE(s.attr_run(r, 2, 39, 0x0F)) << r;
    for (int col = 2; col <= 40; ++col)
      EXPECT_EQ(s.ch(r, col),
                static_cast<std::uint8_t>(image.text()[4 + ((r - 2) * 39 + col - 2) * 2]));
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using namespace qv::test;

// Table text drawn in code page 1251, where 0xCD is Н (the double line ═ in 437). A box or
// the whole screen saved over it and put back shows the letters again, in both access
// modes; a box image made by hand is drawn in 437.
TEST(BoxImages, CellsComeBackInTheCodePageTheyWereDrawnIn) {
  for (bool direct : {true, false}) {
    Headless h;
    Console& c = h.console();
    c.write(5, 10, "\xCC\xEE\xF1\xEA\xE2\xE0 \xCD", 0x07, 1251);  // Москва Н
    const Value box = save(c, {N(5), N(10), N(5), N(17), L(direct)});
    const std::string whole = c.save_screen_image();
    // The frame covers the letters with blanks, while its top edge puts byte 0xCD on row 4 as a
    // 437 line: the same byte as the Н, in another code page.
    c.draw_box(4, 8, 6, 20, "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA ");
    EXPECT_EQ(h.screen().utf8(5, 10, 8), "        ");
    EXPECT_EQ(h.screen().letter(4, 15), U'═');
    // Only the bytes are handed over, and they hold characters and attributes but no code page.
    // The letters must come back nonetheless, and the line above them must stay a 437 glyph.
    restore(c, {C(box.text()), L(direct)});
    EXPECT_EQ(h.screen().utf8(5, 10, 8), "Москва Н") << direct;
    EXPECT_EQ(h.screen().utf8(4, 15, 1), "═");
    c.clear_screen();
    c.restore_screen_image(whole);
    EXPECT_EQ(h.screen().utf8(5, 10, 8), "Москва Н");
    // The same bytes in an image of the program's own making: code page 437's glyphs.
    std::string made = box.text();
    // Byte 16 is the character of the seventh cell, the blank between the words. Changing this one
    // byte is enough for the whole image to count as hand-made, so the seven untouched cells turn
    // into 437 glyphs too.
    made[4 + 2 * 6] = 'x';
    restore(c, {C(made), L(direct)});
    EXPECT_EQ(h.screen().utf8(5, 10, 8), "╠ε±ΩΓαx═") << direct;
  }
}

}  // namespace
}  // namespace qv
