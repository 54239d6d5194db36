// appendrec_test.cpp: F6, the add form: its screen and pages, the save into a leading
// deleted record or a new one, the save question at Esc, memo fields, and the warning when
// another station holds the lock that the save needs.
#include "colour_text.h"
#include "control_keys.h"
#include "maintenance_texts.h"
#include "program_harness.h"
#include "station.h"

namespace qv::screens {
namespace {

// Both helpers build a Station for the one call and drop it at the end of the expression, so they
// look at the table from outside the program under test and keep no hold on it between steps.
class AddRecordsTest : public ProgramTest {
 protected:
  Value stored(std::uint32_t recno, const char* name) {
    return Station(path("A.DBF")).field(recno, name);
  }
  std::uint32_t count() { return Station(path("A.DBF")).count(); }
};

TEST_F(AddRecordsTest, FirstRecordGoesIntoTheLeadingDeletedRecordTheNextIsAppended) {
  table("A.DBF", {{"NAME", 'C', 12, 0, 0}, {"QTY", 'N', 5, 0, 0}},
        {{{text12("GONE"), Value::number(1, 5, 0)}, true},
         {{text12("KEEP"), Value::number(2, 5, 0)}}});
  browse_entry(3).keys({K_F6}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, maintenance_texts::kAddTitle));
    EXPECT_TRUE(shows(s, maintenance_texts::kAddKeys));
    EXPECT_EQ(s.text(5, 1, 4), "NAME");
    EXPECT_EQ(s.text(6, 1, 3), "QTY");
    EXPECT_EQ(s.text(6, 13, 5), "    0");  // five nines
    EXPECT_EQ(s.attr(5, 13), parse_colour_text("gr+/b,w+/r+").enhanced);
    EXPECT_EQ(s.attr(5, 1), parse_colour_text("gr+/b").standard);
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_EQ(s.cursor_row(), 5);
    EXPECT_EQ(s.cursor_col(), 13);
  });
  h().type("FIRST").keys({K_ENTER}).type("7").keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_EQ(count(), 2u);  // the deleted record was taken
    EXPECT_EQ(stored(1, "NAME"), text12("FIRST"));
    EXPECT_EQ(stored(1, "QTY").number(), 7);
    EXPECT_FALSE(Station(path("A.DBF")).deleted(1));
    EXPECT_EQ(s.text(5, 13, 12), std::string(12, ' '));  // a fresh record
    // The lock was released: another station may edit the record at once.
    EXPECT_TRUE(Station(path("A.DBF")).lock(1));
  });
  h().type("SECOND").keys({K_ENTER, K_ENTER}).then([&](const Screen&) {
    EXPECT_EQ(count(), 3u);
    EXPECT_EQ(stored(3, "NAME"), text12("SECOND"));
  });
  h().keys({K_ESC}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, maintenance_texts::kSaveQuestion));
    EXPECT_TRUE(shows(s, maintenance_texts::kSaveYes));
    EXPECT_TRUE(shows(s, maintenance_texts::kSaveNo));
  });
  h().keys({'N'}).then([&](const Screen& s) {
    EXPECT_EQ(count(), 3u);
    EXPECT_EQ(s.text(1, 1, 8), "<RETURN>");  // the browse is back
    EXPECT_FALSE(s.cursor_visible());
    EXPECT_EQ(s.text(24, 48, 15), "      3/      3");  // on the last record written
  });
  EXPECT_FALSE(run());
}

// A Visual FoxPro table's fields as their values are typed: the integer and the currency as
// numbers of their shown widths, the date-time as its text.
TEST_F(AddRecordsTest, BinaryFieldsOfAVisualFoxProTableAreTypedAsTheirValues) {
  table("A.DBF",
        {{"NAME", 'C', 6, 0, 0},
         {"QTY", 'I', 4, 0, 0},
         {"PRICE", 'Y', 8, 4, 0},
         {"STAMP", 'T', 8, 0, 0}},
        {}, Dialect::VisualFoxPro);
  browse_entry(3).keys({K_F6}).then([](const Screen& s) {
    EXPECT_EQ(s.text(6, 13, 11), "          0");  // N(11,0)
    EXPECT_EQ(s.text(7, 13, 19), "             0.0000");  // N(19,4)
    EXPECT_EQ(s.text(8, 13, 20), std::string(20, ' '));  // 19 blanks: no date-time
  });
  h().type("BOLT").keys({K_ENTER}).type("-42").keys({K_ENTER}).type("12.5").keys({K_ENTER});
  h().type("2024-05-06T07:08:09").keys({K_ENTER}).then([&](const Screen&) {
    ASSERT_EQ(count(), 1u);
    EXPECT_EQ(stored(1, "QTY").number(), -42);
    EXPECT_EQ(stored(1, "PRICE").number(), 12.5);
    EXPECT_EQ(stored(1, "STAMP").text(), "2024-05-06T07:08:09");
  });
  h().keys({K_ESC, 'N'});
  EXPECT_FALSE(run());
}

TEST_F(AddRecordsTest, EscAndYesWritesTheStartValuesEscOrNoWritesNothing) {
  const std::vector<FieldInfo> fields{{"NAME", 'C', 20, 0, 0},
                                      {"AMOUNT", 'N', 8, 2, 0},
                                      {"SINCE", 'D', 8, 0, 0},
                                      {"OK", 'L', 1, 0, 0},
                                      {"NOTES", 'M', 10, 0, 0}};
  struct Case {
    int answer;
    std::uint32_t records;
  };
  // Each answer gets its own Headless, Controls and Program and an empty S.DBF, so nothing carries
  // over from one round to the next. Esc at the question counts as No: only Y leaves a record.
  for (const Case c : {Case{'Y', 1}, Case{'N', 0}, Case{K_ESC, 0}}) {
    SCOPED_TRACE(c.answer);
    Headless fresh;
    Controls controls(fresh.console());
    Program p(controls);
    table("S.DBF", fields, {});
    // The way to the browse is spelled out key by key because this round drives the local Headless
    // and not the one behind h().
    fresh.keys({K_ENTER, K_DOWN, K_DOWN, K_ENTER, K_HOME, K_ENTER, K_DOWN, K_ENTER, K_F6});
    fresh.then([](const Screen& s) {
      EXPECT_EQ(s.text(6, 13, 8), "    0.00");  // 99999.99
      EXPECT_EQ(s.text(7, 13, 8), "  /  /  ");
      EXPECT_EQ(s.text(8, 13, 1), "T");
      EXPECT_EQ(s.text(9, 13, 4), "memo");
    });
    fresh.keys({K_ESC, c.answer}).then([&](const Screen&) {
      Station t(path("S.DBF"));
      ASSERT_EQ(t.count(), c.records);
      // Without a record there are no fields to read, so the start values are checked for the
      // answer Y only.
      if (c.records == 0) return;
      EXPECT_EQ(t.field(1, "NAME").text(), std::string(20, ' '));
      EXPECT_EQ(t.field(1, "AMOUNT").number(), 0);
      EXPECT_EQ(t.field(1, "SINCE").display_text(), "  /  /  ");
      EXPECT_TRUE(t.field(1, "OK").logical_value());
      EXPECT_EQ(t.field(1, "NOTES").text(), "");
    });
    EXPECT_FALSE(fresh.run([&] { QUORVEL(p); }));
    // The memo field NOTES gives the table a second file, S.DBT. Both go, so that the next round
    // builds its table from nothing.
    std::filesystem::remove(path("S.DBF"));
    std::filesystem::remove(path("S.DBT"));
  }
}

// A page has ten rows, 5 to 14: F10 stands on row 14 and row 15 stays blank. F11 and F12 then
// reuse rows 5 and 6, and the rest of the first page must be wiped, which the blanks on rows 7 and
// 14 show.
TEST_F(AddRecordsTest, TwelveFieldsComeInPagesOfTen) {
  std::vector<FieldInfo> fields;
  for (int i = 1; i <= 12; ++i) fields.push_back({"F" + std::to_string(i), 'C', 3, 0, 0});
  table("A.DBF", fields, {});
  browse_entry(3).keys({K_F6}).then([](const Screen& s) {
    EXPECT_EQ(s.text(5, 1, 2), "F1");
    EXPECT_EQ(s.text(14, 1, 3), "F10");
    EXPECT_EQ(s.text(15, 1, 3), "   ");
  });
  h().type("ONE").keys({K_PGDN}).then([](const Screen& s) {
    EXPECT_EQ(s.text(5, 1, 3), "F11");
    EXPECT_EQ(s.text(6, 1, 3), "F12");
    EXPECT_EQ(s.text(7, 1, 3), "   ");
    EXPECT_EQ(s.text(14, 1, 3), "   ");
    EXPECT_EQ(s.text(3, 14, 5), "<ESC>");
  });
  // Enter on F12, the last field of the last page, saves both pages as one record. ONE was typed
  // before the PgDn and must survive the change of page; F2 was never visited and keeps its three
  // blanks.
  h().type("ELV").keys({K_DOWN}).type("TWL").keys({K_ENTER}).then([&](const Screen&) {
    Station t(path("A.DBF"));
    ASSERT_EQ(t.count(), 1u);
    EXPECT_EQ(t.field(1, "F1").text(), "ONE");
    EXPECT_EQ(t.field(1, "F2").text(), "   ");
    EXPECT_EQ(t.field(1, "F11").text(), "ELV");
    EXPECT_EQ(t.field(1, "F12").text(), "TWL");
  });
  EXPECT_FALSE(run());
}

TEST_F(AddRecordsTest, PgDnTypedAheadStopsPlacingFields) {
  std::vector<FieldInfo> fields;
  for (int i = 1; i <= 12; ++i) fields.push_back({"F" + std::to_string(i), 'C', 3, 0, 0});
  table("A.DBF", fields, {});
  browse_entry(3).keys({K_F6, K_PGDN}).then([](const Screen& s) {
    // The first page placed F1 only and its read ended with the PgDn at once.
    EXPECT_EQ(s.text(5, 1, 3), "F11");
  });
  // Esc asks the save question even though no field has been typed into.
  h().keys({K_ESC}).then([](const Screen& s) { EXPECT_TRUE(s.contains("Should I save")); });
  EXPECT_FALSE(run());
}

TEST_F(AddRecordsTest, MemoFieldOpensTheMemoBoxAndWideTextScrollsInItsWindow) {
  table("A.DBF", {{"NOTES", 'M', 10, 0, 0}, {"LONG", 'C', 100, 0, 0}}, {});
  browse_entry(3).keys({K_F6}).then([](const Screen& s) { EXPECT_EQ(s.text(5, 13, 4), "memo"); });
  h().keys({K_ENTER}).then([](const Screen& s) { EXPECT_TRUE(shows(s, kMemoTitle, "NOTES")); });
  h().type("a note").keys({K_CTRL_END}).then([](const Screen& s) {
    EXPECT_EQ(s.text(5, 13, 4), "MEMO");  // the box is gone, the form is back
    EXPECT_EQ(s.cursor_row(), 6);
  });
  h().type(std::string(70, 'x') + "END").then([](const Screen& s) {
    EXPECT_EQ(s.text(7, 0, 10), std::string(10, ' '));  // nothing ran onto the next row
    EXPECT_LE(s.cursor_col(), 79);
    EXPECT_TRUE(s.contains("END"));
  });
  h().keys({K_ENTER}).then([&](const Screen&) {
    Station t(path("A.DBF"));
    ASSERT_EQ(t.count(), 1u);
    EXPECT_EQ(t.field(1, "NOTES").text(), "a note");
    EXPECT_EQ(t.field(1, "LONG").text().substr(0, 73), std::string(70, 'x') + "END");
  });
  EXPECT_FALSE(run());
}

// A code page 1252 table: a typed letter is stored as the table's byte (é, 0x82 of 437, is
// 0xE9; € is 0x80) and shown as itself; a box-drawing character or a Cyrillic letter has
// no place in the page and is refused with the bell.
TEST_F(AddRecordsTest, TypedTextIsStoredInTheTablesCodePage) {
  DbfTable::create(path("A.DBF"), {{"NAME", 'C', 6, 0, 0}, {"NOTES", 'M', 10, 0, 0}}, 0x03);
  browse_entry(3).keys({K_F6}).type("\xC4").keys({K_LETTER + 0x416}).then([](const Screen& s) {
    EXPECT_EQ(s.bells(), 2);
    EXPECT_EQ(s.cursor_row(), 5);  // still in NAME, nothing typed
    EXPECT_EQ(s.text(5, s.cursor_col(), 6), "      ");
  });
  h().type("caf\x82").keys({K_LETTER + 0x20AC}).then([](const Screen& s) {
    EXPECT_EQ(s.utf8(5, s.cursor_col() - 5, 6), "café€ ");
  });
  h().keys({K_ENTER, K_ENTER}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, kMemoTitle, "NOTES"));
  });
  h().type("\x82t\x82").keys({K_CTRL_END}).then([&](const Screen&) {
    Station t(path("A.DBF"));
    ASSERT_EQ(t.count(), 1u);
    EXPECT_EQ(t.field(1, "NAME").text(), "caf\xE9\x80 ");
    EXPECT_EQ(t.field(1, "NOTES").text(), "\xE9t\xE9");
  });
  EXPECT_FALSE(run());
}

TEST_F(AddRecordsTest, RefusedLockWarnsAndTryAgainSavesTheTypedValues) {
  names_table("A.DBF", 2);
  auto other = std::make_unique<Station>(path("A.DBF"));
  ASSERT_TRUE(other->table().lock_file());  // the append cannot lock its new record
  browse_entry(3).keys({K_F6}).type("MINE").keys({K_ENTER, K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.bells(), 1);
    EXPECT_TRUE(shows(s, maintenance_texts::kSaveLock1));
    EXPECT_TRUE(shows(s, maintenance_texts::kTryAgain));
    EXPECT_EQ(s.attr(11, 20), parse_colour_text("gr++/r+").standard);
  });
  h().keys({'Y'}).then([&](const Screen& s) {
    EXPECT_TRUE(s.contains("CANNOT SAVE THE RECORD"));  // still refused
    other.reset();  // the other station is done
  });
  h().keys({'Y'}).then([&](const Screen& s) {
    EXPECT_FALSE(s.contains("CANNOT SAVE"));
    EXPECT_EQ(count(), 3u);
    EXPECT_EQ(stored(3, "NAME"), text12("MINE"));
  });
  EXPECT_FALSE(run());
}

// The form aims at deleted record 1, but the record is no longer free when the lock is at last
// granted. The retry has to look at the deletion mark again: reusing the record blindly would
// overwrite THEIRS.
TEST_F(AddRecordsTest, DeletedRecordTakenByAnotherStationMeanwhileMeansANewRecord) {
  table("A.DBF", {{"NAME", 'C', 12, 0, 0}}, {{{text12("GONE")}, true}});
  Station other(path("A.DBF"));
  ASSERT_TRUE(other.lock(1));
  browse_entry(3).keys({K_F6}).type("MINE").keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_TRUE(s.contains("CANNOT SAVE THE RECORD"));
    // The other station fills the deleted record and lets it go.
    other.table().set_deleted(false);
    // Written before the unlock, so the program cannot get the lock while the record is only half
    // taken over.
    other.table().replace(0, text12("THEIRS"));
    other.table().unlock();
  });
  h().keys({'Y'}).then([&](const Screen&) {
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(stored(1, "NAME"), text12("THEIRS"));
    EXPECT_EQ(stored(2, "NAME"), text12("MINE"));
  });
  h().keys({K_ESC, 'N'});
  EXPECT_FALSE(run());
}

TEST_F(AddRecordsTest, GivingUpDropsTheRecordAndTheFormGoesOn) {
  names_table("A.DBF", 1);
  Station other(path("A.DBF"));
  ASSERT_TRUE(other.table().lock_file());
  browse_entry(3)
      .keys({K_F6})
      .type("LOST")
      .keys({K_ENTER, K_ENTER, 'N'})
      .then([&](const Screen& s) {
        EXPECT_EQ(count(), 1u);
        EXPECT_TRUE(shows(s, maintenance_texts::kAddTitle));
        EXPECT_EQ(s.text(5, 13, 4), "    ");
      });
  h().keys({K_ESC, 'N'}).then([](const Screen& s) {
    EXPECT_EQ(s.text(24, 48, 7), "      1");  // where it was
  });
  EXPECT_FALSE(run());
}

}  // namespace
}  // namespace qv::screens
