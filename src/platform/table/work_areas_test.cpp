// Tests of the work areas: selection, aliases, the network-error flag, navigation, the seam
// for an ordering and its change events, and the expression context over the areas.
#include "work_areas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "expression.h"
#include "fault.h"
#include "table_context.h"
#include "table_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

using qv::test::TempDir;

// Builds two tables on disk, one empty and one whose three records hold 1 to 3 in QTY, and runs a
// fresh set of work areas over them in five of the six tests. A test acts through WorkAreas or a
// TableContext, then reads back record numbers, flags, aliases or values. Navigation is checked
// from step lists that play() walks, each step starting where the one before ended. ReverseOrder
// takes the place of an index, to show that the ordering picks the next record. The directory is
// declared before the areas, so the areas are destroyed first.
struct Dir : TempDir {
  Dir() {
    for (int n : {0, 3}) {
      // One name is in upper case and one in lower, so that asking for "THREE" or "empty.dbf"
      // needs the case-insensitive match.
      const std::string p = file(n == 0 ? "EMPTY.DBF" : "three.dbf");
      DbfTable::create(p, qv::tt::plain_fields());
      // The exclusive hold ends with each pass of the loop; a table still held here would be
      // refused to the tests.
      auto t = DbfTable::open(p, OpenMode::Exclusive);
      for (int i = 1; i <= n; ++i) {
        t->append_blank();
        // Field 1 is QTY, so the value read from a record of three.dbf tells which record it is.
        t->replace(1, Value::number(i));
      }
    }
  }
};

TEST(WorkAreas, SelectZeroCloseAllAndAliases) {
  Dir dir;
  WorkAreas w;
  EXPECT_EQ(w.selected(), 1);
  ASSERT_TRUE(w.use(dir.file("THREE")));  // extension added, case-insensitive match
  EXPECT_EQ(w.current().alias(), "THREE");
  EXPECT_EQ(w.current().recno(), 1u);
  w.select(3);
  ASSERT_TRUE(w.use(dir.file("empty.dbf"), OpenMode::Shared, "e"));
  // Areas 1 and 3 are in use, so the lowest free one is 2.
  w.select(0);
  EXPECT_EQ(w.selected(), 2);
  EXPECT_EQ(w.find_alias("three"), 1);
  EXPECT_EQ(w.find_alias("E"), 3);  // an alias before the area letter
  // No alias is B, so the letter counts as an area: A is 1, B is 2.
  EXPECT_EQ(w.find_alias("B"), 2);
  EXPECT_EQ(w.find_alias("7"), 7);
  EXPECT_EQ(w.find_alias("NONE"), 0);
  EXPECT_THROW(w.use(dir.file("three.dbf")), Fault);  // the alias THREE is taken
  // The fault over the alias leaves area 2 as empty as it was.
  EXPECT_FALSE(w.current().in_use());
  EXPECT_THROW(w.select(251), Fault);
  w.close_all();
  EXPECT_EQ(w.selected(), 1);
  EXPECT_FALSE(w.area(1).in_use());
  EXPECT_FALSE(w.area(3).in_use());
}

TEST(WorkAreas, RefusedOpenLeavesTheAreaEmptyAndSetsNeterr) {
  Dir dir;
  auto holder = DbfTable::open(dir.file("three.dbf"), OpenMode::Exclusive);
  WorkAreas w;
  // Fills the area first, so that the refused open below can show that the old table is gone.
  ASSERT_TRUE(w.use(dir.file("EMPTY")));
  EXPECT_FALSE(w.neterr());
  EXPECT_FALSE(w.use(dir.file("three")));
  EXPECT_TRUE(w.neterr());
  EXPECT_FALSE(w.current().in_use());  // what was there was closed first
  holder.reset();
  EXPECT_TRUE(w.use(dir.file("three")));
  EXPECT_FALSE(w.neterr());
  // A file that does not exist is a fault, unlike one held elsewhere, which only sets neterr().
  EXPECT_THROW(w.use(dir.file("MISSING")), Fault);
}

// One move and the state expected after it; arg counts for "goto" and "skip" only.
struct Step {
  const char* op;
  std::int64_t arg;
  std::uint32_t recno;
  bool eof, bof;
};

// The area is not reset between steps, so the order of a list matters. EXPECT lets the later steps
// run after a mismatch.
void play(WorkArea& a, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    const std::string op = s.op;
    if (op == "top") a.go_top();
    if (op == "bottom") a.go_bottom();
    if (op == "goto") a.go_to(static_cast<std::uint32_t>(s.arg));
    if (op == "skip") a.skip(s.arg);
    EXPECT_EQ(a.recno(), s.recno) << op << " " << s.arg;
    EXPECT_EQ(a.eof(), s.eof) << op << " " << s.arg;
    EXPECT_EQ(a.bof(), s.bof) << op << " " << s.arg;
  }
}

TEST(WorkAreas, NavigationInRecordOrder) {
  Dir dir;
  WorkAreas w;
  ASSERT_TRUE(w.use(dir.file("three")));
  // With three records, end of file is record 4: skipping 5 from record 2 stops there, and so do
  // goto 9 and goto 0. Skipping back 1 from there gives record 3, while skipping back 9 stops at
  // record 1 with bof set. A skip of 0 keeps bof; going to the bottom clears it.
  play(w.current(), {{"top", 0, 1, false, false},
                     {"skip", 1, 2, false, false},
                     {"skip", 5, 4, true, false},
                     {"skip", -1, 3, false, false},
                     {"skip", -9, 1, false, true},
                     {"skip", 0, 1, false, true},
                     {"bottom", 0, 3, false, false},
                     {"goto", 2, 2, false, false},
                     {"goto", 9, 4, true, false},
                     {"goto", 0, 4, true, false},
                     {"skip", -1, 3, false, false}});
  EXPECT_DOUBLE_EQ(w.current().field("qty").number(), 3);
  ASSERT_TRUE(w.use(dir.file("EMPTY")));
  // With no records the end of file is record 1 (0 + 1), and both flags stay set whatever the
  // move.
  play(w.current(), {{"top", 0, 1, true, true},
                     {"skip", 1, 1, true, true},
                     {"skip", -1, 1, true, true},
                     {"bottom", 0, 1, true, true}});
}

// An ordering slotted into the seam: records in reverse, and a log of the change events.
class ReverseOrder : public RecordOrder {
 public:
  explicit ReverseOrder(std::vector<std::string>* log) : log_(log) {}
  // An empty table needs no special case here: its count of 0 already means no record.
  std::uint32_t first(DbfTable& t) override { return t.record_count(); }
  std::uint32_t last(DbfTable& t) override { return t.record_count() > 0 ? 1 : 0; }
  std::uint32_t next(DbfTable&, std::uint32_t r) override { return r > 1 ? r - 1 : 0; }
  // The highest number comes first in this order, so nothing precedes it and the answer is 0.
  std::uint32_t previous(DbfTable& t, std::uint32_t r) override {
    return r < t.record_count() ? r + 1 : 0;
  }
  void on_table_event(DbfTable& t, TableEvent e) override {
    // Indexed by the event's value, so the names must stand in the order of TableEvent.
    static const char* names[] = {"changing", "changed", "appended", "rewritten"};
    log_->push_back(std::string(names[static_cast<int>(e)]) + " " + std::to_string(t.recno()) +
                    " " + std::string(t.field_bytes(1)));
  }

 private:
  std::vector<std::string>* log_;
};

TEST(WorkAreas, AnOrderingDrivesNavigationAndSeesEveryChange) {
  Dir dir;
  WorkAreas w;
  ASSERT_TRUE(w.use(dir.file("three"), OpenMode::Exclusive));
  std::vector<std::string> log;
  w.current().set_order(std::make_unique<ReverseOrder>(&log));
  // Top is record 3, and skipping 2 from record 2 runs past record 1 to the end, 4. The step back
  // from there expects 1, which is last(): previous() gives 0 for record 4.
  play(w.current(), {{"top", 0, 3, false, false},
                     {"skip", 1, 2, false, false},
                     {"skip", 2, 4, true, false},
                     {"skip", -1, 1, false, false},
                     {"bottom", 0, 1, false, false}});
  w.current().replace("QTY", Value::number(7));
  w.current().delete_record();
  ASSERT_TRUE(w.append_blank());
  w.current().pack();
  // A change logs the old bytes, then the new: QTY goes from 1 to 7. The deletion logs 7 twice,
  // since only the mark changes. Packing drops record 1, so the old record 2 is now record 1 and
  // shows 2.
  EXPECT_THAT(log,
              ::testing::ElementsAre("changing 1     1", "changed 1     7", "changing 1     7",
                                     "changed 1     7", "appended 4      ", "rewritten 1     2"));
  EXPECT_EQ(w.current().recno(), 3u);  // after the pack, the first record in the order
}

TEST(TableContext, FieldsByAliasAndRecordState) {
  Dir dir;
  WorkAreas w;
  ASSERT_TRUE(w.use(dir.file("three")));
  w.select(2);
  ASSERT_TRUE(w.use(dir.file("EMPTY")));
  TableContext ctx(w);
  EXPECT_FALSE(ctx.resolve_field("", "NOPE"));
  // An empty alias means the selected area, here 2.
  auto own = ctx.resolve_field("", "qty");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->area, 2);
  auto other = ctx.resolve_field("THREE", "QTY");
  ASSERT_TRUE(other);
  // Moves after the field was resolved: the handle names an area and a field, not a record, so it
  // reads 2.
  w.area(1).go_to(2);
  EXPECT_DOUBLE_EQ(ctx.field_value(*other).number(), 2);
  EXPECT_TRUE(ctx.eof());
  EXPECT_DOUBLE_EQ(ctx.record_count(), 0);
  // The same context now answers for area 1, so it follows the selection instead of keeping the
  // area it began with.
  w.select(1);
  EXPECT_FALSE(ctx.eof());
  EXPECT_DOUBLE_EQ(ctx.record_number(), 2);
  EXPECT_DOUBLE_EQ(ctx.record_count(), 3);
  w.select(2);
  w.close();
  // The handle outlives the table it was resolved in, and reading through it is then a fault.
  EXPECT_THROW(ctx.field_value(*own), Fault);
}

// A memo longer than a character value may be is a field's value whole; what an expression
// makes of it is held to the text limit again.
TEST(TableContext, AMemoLongerThanATextIsReadWhole) {
  TempDir dir;
  const std::string p = dir.file("M.DBF");
  DbfTable::create(p, qv::tt::sample_fields());
  WorkAreas w;
  ASSERT_TRUE(w.use(p));
  ASSERT_TRUE(w.append_blank());
  w.current().replace("NOTES", Value::memo(std::string(100000, 'x')));
  TableContext ctx(w);
  EXPECT_EQ(Expression::compile("NOTES", ctx).evaluate().text().size(), 100000u);
  EXPECT_DOUBLE_EQ(Expression::compile("LEN(NOTES)", ctx).evaluate().number(), 100000);
  EXPECT_TRUE(Expression::compile("'x' $ NOTES", ctx).evaluate_condition());
  try {
    // The joined text would be 100001 characters long; only this result is refused, not the memo
    // that went into it.
    Expression::compile("NOTES + 'x'", ctx).evaluate();
    ADD_FAILURE() << "no fault";
  } catch (const Fault& f) { EXPECT_EQ(std::string(f.message()), "String too long"); }
}

}  // namespace
}  // namespace qv
