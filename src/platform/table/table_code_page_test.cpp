// The code page a table is read in: its driver byte, the .cpg beside it, or the setting.
#include "table_code_page.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "fault.h"
#include "temp_dir.h"

namespace qv {
namespace {

// Checks the order of the three sources through table_encoding, and the sentences
// describe_table_encoding makes of the result. The variable belongs to the whole process, so the
// fixture clears it after each test to keep one test's value out of the next. page() passes an
// empty path, which leaves only the byte and the variable in play; the .cpg test uses real files
// in a temporary folder.
class CodePageSetting : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv(kCodePageVariable); }
  static int page(std::uint8_t driver) { return table_encoding("", driver).code_page; }
};

TEST_F(CodePageSetting, UnmarkedTablesTakeTheSettingMarkedOnesTheirByte) {
  unsetenv(kCodePageVariable);
  EXPECT_EQ(page(0x00), 437);
  EXPECT_EQ(page(0x03), 1252);
  EXPECT_EQ(page(0xC9), 1251);
  setenv(kCodePageVariable, "1252", 1);
  EXPECT_EQ(page(0x00), 1252);
  EXPECT_EQ(page(0xEE), 1252);  // a byte this program does not know
  EXPECT_EQ(page(0x02), 850);  // a marked table keeps its own
  for (const char* right : {"1251", "932", "65001", "28591", "10029"}) {
    setenv(kCodePageVariable, right, 1);
    EXPECT_EQ(page(0x00), std::atoi(right)) << right;
  }
  // Each value fails in its own way: a number that is no known page, letters, a five-digit number
  // that is no page, and a leading blank.
  for (const char* wrong : {"1257", "cp1252", "12520", " 850"}) {
    setenv(kCodePageVariable, wrong, 1);
    EXPECT_THROW(page(0x00), Fault) << wrong;
    // The byte settles the page before the variable is read, so the wrong value does not throw
    // here.
    EXPECT_EQ(page(0x01), 437) << wrong;
  }
}

// A table file's .cpg, written in `name` beside it.
std::string table_with_cpg(const test::TempDir& dir, const std::string& table,
                           const std::string& name, const std::string& text) {
  // The temporary stream closes at the end of this statement, so the text is written before the
  // path is returned. The table itself is not created: only its path matters to table_encoding.
  std::ofstream(dir.path() + "/" + name) << text;
  return dir.path() + "/" + table;
}

TEST_F(CodePageSetting, ACpgNamesThePageOfAnUnmarkedTableAndTheByteWinsOverIt) {
  test::TempDir dir;
  setenv(kCodePageVariable, "850", 1);
  // The .cpg differs in case from the "a.cpg" that is looked for, so this also needs the
  // case-insensitive match of resolve_path.
  const std::string utf8 = table_with_cpg(dir, "a.dbf", "A.CPG", "UTF-8\r\n");
  TableEncoding e = table_encoding(utf8, 0x00);
  EXPECT_EQ(e.code_page, 65001);
  EXPECT_EQ(describe_table_encoding(0x00, e), "0x00: unmarked, read as UTF-8, as the .cpg says");
  e = table_encoding(utf8, 0xC9);
  EXPECT_EQ(e.code_page, 1251);
  EXPECT_EQ(describe_table_encoding(0xC9, e),
            "0xC9: code page 1251; the .cpg says UTF-8, the driver byte wins");

  // A different base name gives this table its own .cpg and its own entry among the texts already
  // read.
  const std::string odd = table_with_cpg(dir, "B.DBF", "b.cpg", " KOI8-R \n");
  e = table_encoding(odd, 0x00);
  EXPECT_EQ(e.code_page, 850);
  EXPECT_EQ(describe_table_encoding(0x00, e),
            "0x00: unmarked, read as 850, as QUORVEL_CODE_PAGE gives it (the .cpg's \"KOI8-R\" "
            "names no code page this program reads)");
  unsetenv(kCodePageVariable);
  EXPECT_EQ(describe_table_encoding(0x00, table_encoding(dir.path() + "/c.dbf", 0x00)),
            "0x00: unmarked, read as 437");
}

}  // namespace
}  // namespace qv
