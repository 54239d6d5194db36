// The code page a table is read in: its driver byte, or the setting for an unmarked table.
#include "table_code_page.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "fault.h"

namespace qv {
namespace {

class CodePageSetting : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv(kCodePageVariable); }
};

TEST_F(CodePageSetting, UnmarkedTablesTakeTheSettingMarkedOnesTheirByte) {
  unsetenv(kCodePageVariable);
  EXPECT_EQ(table_code_page(0x00), 437);
  EXPECT_EQ(table_code_page(0x03), 1252);
  setenv(kCodePageVariable, "1252", 1);
  EXPECT_EQ(table_code_page(0x00), 1252);
  EXPECT_EQ(table_code_page(0x7E), 1252);  // a byte this program does not know
  EXPECT_EQ(table_code_page(0x02), 850);  // a marked table keeps its own
  for (const char* wrong : {"1251", "cp1252", "12520", " 850"}) {
    setenv(kCodePageVariable, wrong, 1);
    EXPECT_THROW(table_code_page(0x00), Fault) << wrong;
    EXPECT_EQ(table_code_page(0x01), 437) << wrong;
  }
}

}  // namespace
}  // namespace qv
