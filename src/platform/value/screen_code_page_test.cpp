// Tests of table text shown on the code page 437 screen and taken back: letters through
// iconv, stand-ins for what the screen cannot show, and stored bytes never changed unless
// the user edited them.
#include "screen_code_page.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr char kStandIn = static_cast<char>(ScreenCodePage::kStandIn);

TEST(ScreenCodePage, LettersOfEachCodePageShowAsTheScreensOwn) {
  struct Case {
    int code_page;
    std::string table, screen;  // the same letters in the table's code page and in 437
    bool all_shown;
  };
  const Case cases[] = {
      {437, "caf\x82 \xC4", "caf\x82 \xC4", true},
      {1252, "caf\xE9 M\xFCller", "caf\x82 M\x81ller", true},
      {850, "\x82t\xE1", "\x82t\xE1", true},  // é t ß
      {850, "\x9D", "\xFE", false},  // Ø: not on the screen
      {866, "\x80\xE0", "\xFE\xFE", false},  // Cyrillic: the screen has none of it
  };
  for (const Case& c : cases) {
    const ScreenCodePage& cp = ScreenCodePage::of(c.code_page);
    EXPECT_EQ(cp.to_screen(c.table), c.screen) << c.code_page;
    if (c.all_shown) { EXPECT_EQ(cp.to_table(c.screen, ""), c.table) << c.code_page; }
  }
  EXPECT_EQ(&ScreenCodePage::of(1252), &ScreenCodePage::of(1252));
}

TEST(ScreenCodePage, BytesWithoutAGlyphGoBackAsStoredUnlessEdited) {
  const ScreenCodePage& cp = ScreenCodePage::of(1252);
  const std::string stored = "5\x80 net\x81 ";  // the euro sign, and a byte 1252 leaves undefined
  ASSERT_FALSE(cp.showable(0x80));
  const std::string shown = cp.to_screen(stored);
  EXPECT_EQ(shown, std::string("5") + kStandIn + " net" + kStandIn + " ");
  EXPECT_EQ(cp.to_table(shown, stored), stored);

  struct Edit {
    const char* what;
    std::string screen, table;
  };
  const Edit edits[] = {
      {"typed over the end", std::string("5") + kStandIn + " nut" + kStandIn + " ",
       "5\x80 nut\x81 "},
      {"inserted before, last byte cut", std::string("15") + kStandIn + " net" + kStandIn,
       "15\x80 net\x81"},
      {"deleted before", std::string("") + kStandIn + " net" + kStandIn + "  ", "\x80 net\x81  "},
      {"a letter typed", std::string("5") + kStandIn + " n\x82t" + kStandIn + " ",
       "5\x80 n\xE9t\x81 "},
  };
  for (const Edit& e : edits) EXPECT_EQ(cp.to_table(e.screen, stored), e.table) << e.what;

  // A box-drawing character typed has no place in code page 1252.
  std::size_t bad = 0;
  EXPECT_EQ(cp.to_table("ab\xC4", "ab ", &bad), std::nullopt);
  EXPECT_EQ(bad, 2u);
}

// Each byte's letter in its page, and a letter back to its byte; a byte the page leaves
// undefined has no letter, and a letter the page lacks no byte.
TEST(ScreenCodePage, LettersOfTheTablesCodePage) {
  struct Case {
    int page;
    unsigned char byte;
    char32_t letter;
  } cases[] = {
      {866, 0x8C, U'М'}, {866, 0xF1, U'ё'},  {866, 0xCD, U'═'},  {852, 0xA5, U'ą'},
      {852, 0xE7, U'š'}, {1252, 0x80, U'€'}, {1252, 0x8C, U'Œ'}, {1252, 0x81, 0},
      {437, 0x82, U'é'}, {437, 0x41, U'A'},
  };
  for (const Case& k : cases) {
    const ScreenCodePage& cp = ScreenCodePage::of(k.page);
    EXPECT_EQ(cp.letter(k.byte), k.letter) << k.page << " " << int{k.byte};
    if (k.letter != 0) { EXPECT_EQ(cp.byte_of(k.letter), k.byte) << k.page; }
  }
  EXPECT_EQ(ScreenCodePage::of(1252).byte_of(U'Ж'), std::nullopt);
  EXPECT_EQ(ScreenCodePage::of(866).byte_of(U'€'), std::nullopt);
  EXPECT_EQ(ScreenCodePage::of(866).byte_of(0), std::nullopt);
}

}  // namespace
}  // namespace qv
