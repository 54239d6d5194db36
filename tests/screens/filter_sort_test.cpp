// filter_sort_test.cpp: the filter's and the sort's edges on the headless console: G to a
// record the filter hides, a filter nothing passes, a condition refused, S on a memo column.
#include "browse_texts.h"
#include "control_keys.h"
#include "program_harness.h"
#include "transfer_texts.h"

namespace qv::screens {
namespace {

// Scripts keystrokes into a browse of A.DBF and checks the screen after them: the record number on
// row 24, the data rows from row 5 down, the filter mark and the message lines. Each test builds
// its table before entering the browse.
class FilterSortTest : public ProgramTest {
 protected:
  Headless& filter(const std::string& condition) {
    // Ctrl-Y empties the entry first, so a condition left from an earlier call is not joined to
    // the new one; an empty condition then takes the filter off.
    return h().keys({K_F9, ctl::kCtrlY}).type(condition).keys({K_ENTER});
  }
  Headless& go_to(int n) { return h().keys({'G'}).type(std::to_string(n)).keys({K_ENTER}); }
};

TEST_F(FilterSortTest, GoToAHiddenRecordSaysSoAndStays) {
  names_table("A.DBF", 9);
  browse_entry(3);
  // Of QTY 1 to 9, records 6 to 9 pass: 6 is on row 5, so NAME7 is on row 6.
  filter("QTY > 5").then([](const Screen& s) {
    EXPECT_EQ(s.text(24, 48, 7), "      6") << "on the first record shown";
    EXPECT_TRUE(shows(s, kFilterMark));
    EXPECT_EQ(s.text(6, 1, 5), "NAME7");
  });
  go_to(2).then([](const Screen& s) { EXPECT_TRUE(shows(s, kHiddenLines[0])); });
  // Enter dismisses the message; the browse is still on record 6, not 2.
  h().keys({K_ENTER}).then([](const Screen& s) { EXPECT_EQ(s.text(24, 48, 7), "      6"); });
  go_to(8).then([](const Screen& s) { EXPECT_EQ(s.text(24, 48, 7), "      8"); });
  EXPECT_FALSE(run());
}

TEST_F(FilterSortTest, AFilterNothingPassesShowsNoRowsARefusedOneChangesNothing) {
  names_table("A.DBF", 3);
  browse_entry(3);
  filter("QTY > 9").then([](const Screen& s) {
    EXPECT_TRUE(shows(s, kFilterMark));
    EXPECT_EQ(s.text(5, 1, 12), std::string(12, ' '));
  });
  filter("").then([](const Screen& s) {
    EXPECT_FALSE(shows(s, kFilterMark));
    EXPECT_EQ(s.text(5, 1, 5), "NAME1");
  });
  filter("QTY +").then([](const Screen& s) {
    EXPECT_TRUE(s.contains(std::string(transfer_texts::kBadConditionLines[0].text)));
  });
  EXPECT_FALSE(run());
}

TEST_F(FilterSortTest, SOnAMemoColumnIsRefused) {
  // B is stored before A, so A on the first row proves the sort.
  table("A.DBF", {{"NAME", 'C', 12, 0, 0}, {"NOTES", 'M', 10, 0, 0}},
        {{{Value::character("B"), Value::memo("x")}}, {{Value::character("A"), Value::memo("")}}});
  browse_entry(3).keys({K_RIGHT, 'S'}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, browse_texts::kSortMemoLines[0]));
  });
  // Left returns from NOTES to NAME, where a lowercase s sorts too.
  h().keys({K_ENTER, K_LEFT, 's'}).then([](const Screen& s) {
    EXPECT_TRUE(s.contains("SORTED ON: NAME"));
    EXPECT_EQ(s.text(5, 1, 1), "A");
  });
  EXPECT_FALSE(run());
}

}  // namespace
}  // namespace qv::screens
