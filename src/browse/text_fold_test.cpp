// Tests of the find's fold of a table's bytes without regard to case, in its code page.
#include "text_fold.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(TextFold, CapitalsFoldToTheirSmallFormsInTheTablesPage) {
  struct Case {
    int code_page;
    unsigned char capital, small;
  };
  const Case cases[] = {
      {437, 'A', 'a'},    {437, 0x90, 0x82},  // E acute
      {437, 0x8E, 0x84},  // A diaeresis
      {866, 0x86, 0xA6},  // Cyrillic ZHE
      {1251, 0xC0, 0xE0}, {1251, 0xA8, 0xB8},  // Cyrillic A, IO
      {1252, 0x9F, 0xFF},  // Y diaeresis
      {1250, 0x8A, 0x9A},  // S caron
      {737, 0x80, 0x98},  // Greek ALPHA
  };
  for (const Case& c : cases) {
    const FoldTable& fold = fold_table(c.code_page);
    EXPECT_EQ(fold[c.capital], c.small) << c.code_page << " " << int(c.capital);
    EXPECT_EQ(fold[c.small], c.small) << "a small letter stays: " << c.code_page;
  }
  // Bytes of no capital letter fold to themselves: digits, marks, lines.
  for (const int b : {int('0'), int(' '), int('*'), 0xC4})
    EXPECT_EQ(fold_table(437)[static_cast<unsigned char>(b)], b);
}

TEST(TextFold, HoldsFindsTheTextAnywhereInAnyCase) {
  const FoldTable& fold = fold_table(437);
  const std::string needle = folded("INVOICE", fold);
  EXPECT_TRUE(holds_folded("Pays by invoice, 30 days.", needle, fold));
  EXPECT_TRUE(holds_folded("INVOICE", needle, fold));
  EXPECT_FALSE(holds_folded("Pays by invoic", needle, fold));
  EXPECT_TRUE(holds_folded("\x90t\x82", folded("\x82T\x90", fold), fold));
}

}  // namespace
}  // namespace qv
