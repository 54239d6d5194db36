// running_count_test.cpp: NUMRECS called from expressions, and the counter of the scans.
#include "running_count.h"

#include <gtest/gtest.h>

#include "controls.h"
#include "dbf_table.h"
#include "expression.h"
#include "fault.h"
#include "headless.h"
#include "temp_dir.h"

namespace qv {
namespace {

// Checks the count from both sides: NUMRECS called inside compiled conditions, and RecordCounter
// driven by a plain loop. The table holds QTY 1 to 5, so the expected counts can be worked out by
// hand. start_running_count has to come before each scan, since RECCOUNT otherwise goes on from
// the last one.
class RunningCountTest : public ::testing::Test {
 protected:
  RunningCountTest() {
    DbfTable::create(dir_.file("A.DBF"), {{"QTY", 'N', 5, 0, 0}});
    auto t = DbfTable::open(dir_.file("A.DBF"), OpenMode::Exclusive);
    for (int i = 1; i <= 5; ++i) {
      t->append_blank();
      t->replace(0, Value::number(i, 5, 0));
    }
    t->close();
    register_running_count(p_);
    p_.S.TRUEVALUE = Value::logical(true);
    // The bare word true in a condition yields this text, which NUMRECS compiles in turn and finds
    // TRUEVALUE.
    p_.S.TRUE = Value::character("truevalue");
    p_.areas.use(dir_.file("A.DBF"));
  }
  ~RunningCountTest() override { p_.areas.close_all(); }
  // Evaluates `text` on every record; the records for which it held.
  int scan(const std::string& text) {
    const Expression e = Expression::compile(text, p_.data, &p_.scope, &p_.functions);
    int held = 0;
    for (p_.area().go_top(); !p_.area().eof(); p_.area().skip()) held += e.evaluate_condition();
    return held;
  }

  Headless h_;
  Controls c_{h_.console()};
  Program p_{c_};
  test::TempDir dir_;
};

TEST_F(RunningCountTest, NumrecsCountsWhenItsTextHoldsAndKeepsTheConditionsValue) {
  struct Case {
    const char* condition;
    int held, counted;
    int row, col;
    const char* drawn;
  };
  // QTY > 3 holds on 4 and 5, yet the first case counts all five records: NUMRECS is evaluated
  // even where the left side of .AND. is false. In the second, QTY 1 and 2 are counted.
  const Case cases[] = {
      {"QTY > 3 .AND. NUMRECS(14,35,true)", 2, 5, 14, 35, "      5"},
      {"QTY > 3 .AND. NUMRECS(3,10,'QTY < 3')", 2, 2, 3, 10, "      2"},
      {"NUMRECS(0,0,'QTY = 99')", 5, 0, 0, 0, "       "},  // nothing counted, nothing drawn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    h_.console().clear_screen();
    start_running_count(p_);
    EXPECT_EQ(scan(c.condition), c.held);
    EXPECT_EQ(p_.S.RECCOUNT, static_cast<std::uint64_t>(c.counted));
    EXPECT_EQ(h_.screen().text(c.row, c.col, 7), c.drawn);
  }
  EXPECT_THROW(scan("NUMRECS(1,2)"), Fault);
}

TEST_F(RunningCountTest, ACountersCellsAreRightWhenItGoes) {
  start_running_count(p_);
  {
    RecordCounter count(p_, 22, 29);
    // The last draw inside the loop comes at 1216, a multiple of 64; the final 18 reach the screen
    // when the counter is destroyed.
    for (int i = 0; i < 1234; ++i) count.add();
    EXPECT_EQ(p_.S.RECCOUNT, 1234u);
  }
  EXPECT_EQ(h_.screen().text(22, 29, 7), "   1234");
  {
    RecordCounter count(p_, 22, 75);  // runs past the right edge: cut, as a picture would be
    count.add();
  }
  // The count is now 1235, but only five of its seven cells fit from column 75: three blanks and
  // 12.
  EXPECT_EQ(h_.screen().text(22, 75, 5), "   12");
  EXPECT_EQ(p_.S.RECCOUNT, 1235u);
}

}  // namespace
}  // namespace qv
