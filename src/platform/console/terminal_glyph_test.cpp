// Tests of what the terminal is sent for a screen character under each kind of charset.
#include "terminal_glyph.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "cp437.h"

namespace qv {
namespace {

constexpr const char* kAscii = "ANSI_X3.4-1968";  // what nl_langinfo gives under LANG=C

struct Case {
  const char* codeset;
  char32_t code_point;
  TerminalGlyph want;
};

TEST(TerminalGlyph, ChoosesTheCharacterTheLineOrTheStandIn) {
  using enum LineGlyph;
  const Case cases[] = {
      {"UTF-8", U'╔', {U'╔', kNone}},  // a UTF-8 terminal: every character as itself
      {"utf8", U'░', {U'░', kNone}},
      {"UTF-8", U'Ж', {U'Ж', kNone}},
      {kAscii, U'╔', {U' ', kTopLeft}},  // double lines take the single line of their shape
      {kAscii, U'═', {U' ', kHorizontal}},
      {kAscii, U'│', {U' ', kVertical}},
      {kAscii, U'╜', {U' ', kBottomRight}},
      {kAscii, U'╟', {U' ', kTeeRight}},
      {kAscii, U'╡', {U' ', kTeeLeft}},
      {kAscii, U'╤', {U' ', kTeeDown}},
      {kAscii, U'┴', {U' ', kTeeUp}},
      {kAscii, U'╬', {U' ', kCross}},
      {kAscii, U'▒', {U' ', kShade}},
      {kAscii, U'▐', {U' ', kBlock}},
      {kAscii, U'A', {U'A', kNone}},
      {kAscii, U'Ä', {kStandIn, kNone}},  // a letter the charset lacks
      {kAscii, U'☺', {kStandIn, kNone}},
      {kAscii, 0x00A0, {U' ', kNone}},  // the no-break space
      {"ISO-8859-1", U'Ä', {U'Ä', kNone}},
      {"ISO-8859-1", 0x00A0, {0x00A0, kNone}},
      {"ISO-8859-1", U'─', {U' ', kHorizontal}},
      {"ISO-8859-1", U'€', {kStandIn, kNone}},
      {"ISO-8859-15", U'€', {U'€', kNone}},
      {"ISO-8859-1", U'Ж', {kStandIn, kNone}},
      {"KOI8-R", U'Ж', {U'Ж', kNone}},
      {"KOI8-R", U'┼', {U' ', kCross}},  // the charset's own lines are still the terminal's
      {"NO-SUCH-CHARSET", U'é', {kStandIn, kNone}},
      {"NO-SUCH-CHARSET", U'e', {U'e', kNone}},
  };
  for (const Case& c : cases) {
    const TerminalCharset charset(c.codeset);
    const TerminalGlyph got = charset.glyph(c.code_point);
    EXPECT_EQ(got, c.want) << c.codeset << " U+" << std::hex << static_cast<int>(c.code_point)
                           << ": got U+" << static_cast<int>(got.ch) << " line "
                           << static_cast<int>(got.line);
  }
}

// Every byte of the screen under an 8-bit charset: a line, or a character the charset holds.
TEST(TerminalGlyph, NoScreenByteIsSentAsACharacterTheCharsetLacks) {
  for (const char* codeset : {kAscii, "ISO-8859-1"}) {
    const TerminalCharset charset(codeset);
    int lines = 0;
    for (int b = 0; b < 256; ++b) {
      const char32_t cp = cp437_to_unicode(static_cast<std::uint8_t>(b));
      const TerminalGlyph g = charset.glyph(cp);
      if (g.line != LineGlyph::kNone) {
        ++lines;
        continue;
      }
      EXPECT_TRUE(charset.holds(g.ch)) << codeset << " byte " << b;
      if (charset.holds(cp)) { EXPECT_EQ(g.ch, cp) << codeset << " byte " << b; }
    }
    EXPECT_EQ(lines, 48) << codeset;  // B0h-DFh: the box lines, blocks and shades
  }
}

TEST(TerminalGlyph, TakesTheCharsetOfTheLocale) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  {
    const TerminalCharset charset = TerminalCharset::of_locale();
    EXPECT_FALSE(charset.utf8());
    EXPECT_EQ(charset.glyph(U'═').line, LineGlyph::kHorizontal);
    EXPECT_EQ(charset.glyph(U'Ä').ch, kStandIn);
  }
  if (std::setlocale(LC_ALL, "C.UTF-8") != nullptr) {
    const TerminalCharset charset = TerminalCharset::of_locale();
    EXPECT_TRUE(charset.utf8());
    EXPECT_EQ(charset.glyph(U'═'), (TerminalGlyph{U'═', LineGlyph::kNone}));
  }
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace qv
