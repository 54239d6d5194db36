// Tests of the browse's view of an area: the private sort by a field (kept current with
// this and other stations' changes, the index still followed) and the filter.
#include "sort_order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fault.h"
#include "index_order.h"
#include "table_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Five records whose numbers the tests expect by position: 1 pear, 2 apple, 3 fig, 4 apple, 5 Zed.
// Records 2 and 4 tie on NAME, and record 3 has a blank QTY.
struct People : test::TempDir {
  std::string path = file("PEOPLE.DBF");
  People() {
    DbfTable::create(path,
                     {{"NAME", 'C', 8, 0, 0}, {"QTY", 'N', 5, 1, 0}, {"NOTES", 'M', 10, 0, 0}});
    auto t = DbfTable::open(path, OpenMode::Exclusive);
    const std::pair<const char*, const char*> rows[] = {
        {"pear", "3"}, {"apple", "-1.5"}, {"fig", ""}, {"apple", "10"}, {"Zed", "-20"}};
    for (const auto& [name, qty] : rows) {
      t->append_blank();
      t->replace(0, Value::character(name));
      // An empty string skips the replace, so fig's QTY stays blank as append_blank left it, which
      // sorts differently from a stored 0.
      if (*qty != 0) t->replace(1, Value::number(std::stod(qty)));
    }
  }
};

// Returns the record numbers from top to bottom in whatever order and filter the area has, and
// checks that walking up from the bottom meets the same ones.
std::vector<std::uint32_t> walk(WorkArea& a) {
  std::vector<std::uint32_t> seen;
  for (a.go_top(); !a.eof(); a.skip()) seen.push_back(a.recno());
  std::vector<std::uint32_t> back;
  for (a.go_bottom(); !a.bof() && !a.eof(); a.skip(-1)) {
    back.insert(back.begin(), a.recno());
    // front() needs a non-empty list, so the loop relies on eof() being set after go_bottom when
    // no record is visible.
    if (a.recno() == seen.front()) break;
  }
  EXPECT_EQ(seen, back) << "the walk backwards is the walk forwards reversed";
  return seen;
}

TEST(SortOrder, OrdersByTheFieldEitherWay) {
  People dir;
  WorkAreas w;
  ASSERT_TRUE(w.use(dir.path));
  WorkArea& a = w.current();
  struct Case {
    int field;
    bool descending;
    std::vector<std::uint32_t> order;
  };
  // Bytes as stored ("Zed" before the small letters), ties by record number; a blank
  // number below every value.
  const Case cases[] = {{0, false, {5, 2, 4, 3, 1}},
                        {0, true, {1, 3, 2, 4, 5}},
                        {1, false, {3, 5, 2, 1, 4}},
                        {1, true, {4, 1, 2, 5, 3}}};
  // By QTY the values are 3, -1.5, blank, 10 and -20, hence 3, 5, 2, 1, 4 rising. Falling, the
  // blank goes last, while the two apples still come as 2, 4 in the falling order by NAME.
  for (const Case& c : cases) {
    a.set_view_order(std::make_unique<SortOrder>(a.table(), c.field, c.descending));
    EXPECT_THAT(walk(a), ElementsAreArray(c.order)) << c.field << (c.descending ? " desc" : "");
  }
  a.set_view_order(nullptr);
  EXPECT_THAT(walk(a), ElementsAre(1, 2, 3, 4, 5));
  EXPECT_THROW(SortOrder(a.table(), 2, false), Fault);  // a memo field
}

TEST(SortOrder, AnotherStationsEditAndAppendShowAtTheirPlaces) {
  People dir;
  WorkAreas w;
  ASSERT_TRUE(w.use(dir.path));
  WorkArea& a = w.current();
  a.set_view_order(std::make_unique<SortOrder>(a.table(), 0, false));
  ASSERT_THAT(walk(a), ElementsAre(5, 2, 4, 3, 1));
  // A second handle on the same file plays the other station; the sort learns of its writes only
  // from the file, at the next step.
  auto other = DbfTable::open(dir.path, OpenMode::Shared);
  ASSERT_TRUE(other->load(1));
  ASSERT_TRUE(other->lock_record());
  other->replace(0, Value::character("banana"));  // pear moves up
  other->unlock();
  EXPECT_THAT(walk(a), ElementsAre(5, 2, 4, 1, 3));
  ASSERT_TRUE(other->append_blank());
  other->replace(0, Value::character("cherry"));
  other->unlock();
  EXPECT_THAT(walk(a), ElementsAre(5, 2, 4, 1, 6, 3));
  // This program's own edit, on the record the browse stands on.
  a.go_to(5);
  ASSERT_TRUE(a.lock_record());
  a.replace("NAME", Value::character("zz"));
  a.unlock();
  // "zz" puts record 5 last, after fig. From its old place at the top there would be no record
  // before it.
  a.skip(-1);
  EXPECT_EQ(a.recno(), 3u) << "from its new place, the record before it";
  EXPECT_THAT(walk(a), ElementsAre(2, 4, 1, 6, 3, 5));
}

TEST(SortOrder, TheIndexGoesOnFollowingChangesAndAnIndexChoiceEndsTheSort) {
  People dir;
  WorkAreas w;
  ASSERT_TRUE(w.use(dir.path));
  WorkArea& a = w.current();
  build_index(a, "NAME", dir.file("NAME.NTX"));
  a.set_view_order(std::make_unique<SortOrder>(a.table(), 1, true));
  a.go_to(3);
  ASSERT_TRUE(a.lock_record());
  // The edit changes NAME while the sort is by QTY, so the sort's order must stay and only the
  // index has to move record 3.
  a.replace("NAME", Value::character("aaa"));
  a.unlock();
  EXPECT_THAT(walk(a), ElementsAre(4, 1, 2, 5, 3)) << "still the sort";
  a.set_view_order(nullptr);
  EXPECT_THAT(walk(a), ElementsAre(5, 3, 2, 4, 1)) << "the index has the edit";
  a.set_view_order(std::make_unique<SortOrder>(a.table(), 1, false));
  // Opening an index drops the view order set just above.
  open_index(a, dir.file("NAME.NTX"));
  EXPECT_EQ(a.view_order(), nullptr);
}

TEST(Filter, NavigationPassesOverRecordsItHides) {
  People dir;
  WorkAreas w;
  ASSERT_TRUE(w.use(dir.path));
  WorkArea& a = w.current();
  a.set_filter([&a] { return a.field("QTY").number() < 0; });
  EXPECT_THAT(walk(a), ElementsAre(2, 5));
  a.go_top();
  // Record 1 lies before record 2 but is hidden, so the step up reports bof and stays on 2.
  a.skip(-1);
  EXPECT_TRUE(a.bof());
  EXPECT_EQ(a.recno(), 2u);
  a.go_to(4);  // go_to reaches a hidden record, and says so
  EXPECT_TRUE(a.hidden());
  a.skip();
  EXPECT_EQ(a.recno(), 5u);
  EXPECT_FALSE(a.hidden());
  // The filter still holds under the sort: of the two visible records, -20 comes before -1.5.
  a.set_view_order(std::make_unique<SortOrder>(a.table(), 1, false));
  EXPECT_THAT(walk(a), ElementsAre(5, 2)) << "in the sort's order";
  a.set_filter([] { return false; });
  a.go_top();
  EXPECT_TRUE(a.eof());
  // Taking the filter away leaves the sort in force, so all five come back in QTY order, the blank
  // first.
  a.set_filter(nullptr);
  EXPECT_THAT(walk(a), ElementsAre(3, 5, 2, 1, 4));
}

}  // namespace
}  // namespace qv
