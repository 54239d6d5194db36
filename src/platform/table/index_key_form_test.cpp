// An index whose numeric keys another program stored as text is refused when it is opened
// (through a work area and by the check), with the key it met quoted in full; this engine's
// own numeric keys always pass.
#include "index_key_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fault.h"
#include "index_order.h"
#include "ntx_build.h"
#include "ntx_numeric_key.h"
#include "table_check.h"
#include "table_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

using test::TempDir;
using ::testing::EndsWith;
using ::testing::HasSubstr;

const double kBalances[] = {12.5, -3.25, 100, 0, 7};

// A table of five balances, N(10,2).
std::string make_balances(const TempDir& dir) {
  const std::string path = dir.file("ACCT.DBF");
  DbfTable::create(path, {{"NAME", 'C', 8, 0, 0}, {"BALANCE", 'N', 10, 2, 0}});
  auto t = DbfTable::open(path, OpenMode::Exclusive);
  for (double b : kBalances) {
    t->append_blank();
    t->replace(1, Value::number(b));
  }
  return path;
}

// An index on BALANCE with each key written by `key_of`, as another program would.
void write_index(const std::string& path, std::string (*key_of)(double)) {
  NtxKeyList pairs(10);
  std::uint32_t recno = 0;
  for (double b : kBalances) pairs.add(key_of(b), ++recno);
  NtxBuildOptions options;
  options.key_expression = "BALANCE";
  options.key_decimals = 2;
  build_ntx(path, options, pairs);
}

std::string text_key(double b) {  // "     12.50"
  char buf[16];
  std::snprintf(buf, sizeof buf, "%10.2f", b);
  return buf;
}

std::string nul_padded_key(double b) {  // "12.50" and NULs
  char buf[16];
  const int n = std::snprintf(buf, sizeof buf, "%.2f", b);
  return std::string(buf, static_cast<std::size_t>(n)) + std::string(10 - n, '\0');
}

TEST(IndexKeyForm, OtherProgramsNumericKeysAreRefusedAtOpenAndByCheck) {
  struct Case {
    const char* what;
    std::string (*key_of)(double);
    const char* quoted;  // the first key in byte order, as the message shows it
  };
  const Case cases[] = {
      {"blank-padded", text_key, "\"      0.00\""},
      {"NUL-padded", nul_padded_key, "\"-3.25\\x00\\x00\\x00\\x00\\x00\""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string table = make_balances(dir);
    write_index(dir.file("BAL.NTX"), c.key_of);
    WorkAreas areas;
    ASSERT_TRUE(areas.use(table, OpenMode::Shared));
    WorkArea& a = areas.current();
    try {
      open_index(a, dir.file("BAL.NTX"));
      ADD_FAILURE() << c.what << ": opened";
    } catch (const Fault& f) {
      EXPECT_THAT(f.message(), HasSubstr("BAL.NTX: the numeric keys of this index are stored "
                                         "as text by another program"))
          << c.what;
      EXPECT_THAT(f.message(), HasSubstr(c.quoted)) << c.what;
    }
    EXPECT_EQ(index_order(a), nullptr) << c.what;  // the area reads in record order
    const std::string problem = check_index(a.table(), dir.file("BAL.NTX"));
    EXPECT_THAT(problem, HasSubstr(c.quoted)) << c.what;
    EXPECT_THAT(problem, EndsWith("build the index again")) << c.what;  // not cut short
  }
}

TEST(IndexKeyForm, OwnNumericKeysPassAndTheirIndexOpens) {
  for (int width : {1, 3, 10, 19})
    for (int decimals : {0, 1, 2, 15})
      for (double v : {0.0, 0.5, -0.5, 12.5, -12.5, 1e30, -1e30, 99.999}) {
        if (decimals >= width) continue;
        EXPECT_TRUE(own_numeric_key(numeric_key(v, width, decimals), decimals))
            << v << " " << width << "," << decimals;
      }
  for (const char* foreign : {"     12.50", "12.50     ", "  -3.25", "1.2.3", "12,50"})
    EXPECT_FALSE(own_numeric_key(foreign, 2)) << foreign;

  TempDir dir;
  const std::string table = make_balances(dir);
  write_index(dir.file("BAL.NTX"), [](double b) { return numeric_key(b, 10, 2); });
  WorkAreas areas;
  ASSERT_TRUE(areas.use(table, OpenMode::Shared));
  WorkArea& a = areas.current();
  open_index(a, dir.file("BAL.NTX"));
  EXPECT_EQ(a.field("BALANCE").number(), -3.25);
  EXPECT_EQ(check_index(a.table(), dir.file("BAL.NTX")), "");
}

}  // namespace
}  // namespace qv
