// Tests of each code page's letters, through iconv.
#include "screen_code_page.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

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
  EXPECT_EQ(&ScreenCodePage::of(1252), &ScreenCodePage::of(1252));
  // A double-byte page: a lead byte alone is no letter (its cell shows the stand-in).
  EXPECT_EQ(ScreenCodePage::of(932).letter('A'), U'A');
  EXPECT_EQ(ScreenCodePage::of(932).letter(0x82), 0u);
}

}  // namespace
}  // namespace qv
