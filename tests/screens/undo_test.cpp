// undo_test.cpp: U in the browse over the changes it takes back besides a field edit (which
// the terminal tests read back): added records, the delete and the blank out of one record,
// a delete of many (not taken back), a memo, and a lock another station holds.
#include "browse_texts.h"
#include "maintenance_texts.h"
#include "program_harness.h"
#include "station.h"

namespace qv::screens {
namespace {

class UndoTest : public ProgramTest {
 protected:
  Value stored(std::uint32_t recno, const char* name) {
    return Station(path("A.DBF")).field(recno, name);
  }
  bool deleted(std::uint32_t recno) { return Station(path("A.DBF")).deleted(recno); }
  Headless& undo() { return h().keys({'U'}); }
  // F7, delete without a backup, marking or blanking out, NEXT n records, no pack; back in
  // the browse.
  Headless& delete_next(char mark, int n) {
    h().keys({K_F7, 'D', 'N', mark, 'N'}).type(std::to_string(n)).keys({K_ENTER});
    if (mark == 'M') h().keys({'N'});  // the pack question
    return h().keys({K_ENTER});
  }
  static void nothing_left(const Screen& s) {
    EXPECT_TRUE(shows(s, browse_texts::kNoUndoLines[0]));
  }
};

TEST_F(UndoTest, AddedRecordsAreDeletedAgainTheReusedOneWithItsOldValues) {
  table("A.DBF", {{"NAME", 'C', 12, 0, 0}, {"QTY", 'N', 5, 0, 0}},
        {{{text12("GONE"), Value::number(1, 5, 0)}, true},
         {{text12("KEEP"), Value::number(2, 5, 0)}}});
  browse_entry(3).keys({K_F6}).type("FIRST").keys({K_ENTER}).type("7").keys({K_ENTER});
  h().type("SECOND").keys({K_ENTER, K_ENTER, K_ESC, 'N'});
  undo().then([&](const Screen&) {
    EXPECT_TRUE(deleted(3));
    EXPECT_EQ(stored(3, "NAME"), text12("SECOND")) << "kept, for a recall";
    EXPECT_FALSE(deleted(1));
  });
  undo().then([&](const Screen& s) {
    EXPECT_TRUE(deleted(1));
    EXPECT_EQ(stored(1, "NAME"), text12("GONE"));
    EXPECT_EQ(stored(1, "QTY").number(), 1);
    EXPECT_EQ(s.text(24, 48, 7), "      1") << "the browse stands on the record taken back";
  });
  undo().then(nothing_left).keys({K_ENTER});
  EXPECT_FALSE(run());
}

TEST_F(UndoTest, TheDeleteOrBlankOutOfOneRecordIsTakenBackADeleteOfMoreIsNot) {
  names_table("A.DBF", 5);
  browse_entry(3).keys({K_DOWN});
  delete_next('B', 1).then([&](const Screen&) {
    ASSERT_TRUE(deleted(2));
    ASSERT_EQ(stored(2, "NAME"), text12(""));
  });
  undo().then([&](const Screen&) {
    EXPECT_FALSE(deleted(2));
    EXPECT_EQ(stored(2, "NAME"), text12("NAME2"));
    EXPECT_EQ(stored(2, "QTY").number(), 2);
  });
  h().keys({K_DOWN});
  delete_next('M', 3).then(
      [&](const Screen&) { ASSERT_TRUE(deleted(3) && deleted(4) && deleted(5)); });
  undo().then(nothing_left).then([&](const Screen&) {
    EXPECT_TRUE(deleted(3) && deleted(4) && deleted(5));
  });
  EXPECT_FALSE(run());
}

TEST_F(UndoTest, AMemoEditIsTakenBack) {
  table("A.DBF", {{"NAME", 'C', 12, 0, 0}, {"NOTES", 'M', 10, 0, 0}},
        {{{text12("ONE"), Value::memo("first text")}}});
  browse_entry(3).keys({K_RIGHT, K_ENTER}).type("more ").keys({K_CTRL_END});
  h().then([&](const Screen&) { ASSERT_EQ(stored(1, "NOTES").text(), "more first text"); });
  undo().then([&](const Screen&) { EXPECT_EQ(stored(1, "NOTES").text(), "first text"); });
  EXPECT_FALSE(run());
}

TEST_F(UndoTest, ALockHeldElsewhereRefusesAndKeepsTheStep) {
  names_table("A.DBF", 2);
  browse_entry(3).keys({K_ENTER}).type("CHANGED").keys({K_ENTER});
  Station other(path("A.DBF"));
  h().then([&](const Screen&) { ASSERT_TRUE(other.lock(1)); });
  undo().then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kLockFailureLines[0]));
    EXPECT_EQ(stored(1, "NAME"), text12("CHANGED"));
  });
  h().keys({K_ENTER}).then([&](const Screen&) { other.table().unlock(); });
  undo().then([&](const Screen&) { EXPECT_EQ(stored(1, "NAME"), text12("NAME1")); });
  EXPECT_FALSE(run());
}

}  // namespace
}  // namespace qv::screens
