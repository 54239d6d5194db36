// edit_test.cpp: editing a field in place under the record lock, next to other stations in
// the same process (each open of a table holds its own locks), the memo box, and faults.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "colour_text.h"
#include "control_keys.h"
#include "number_format.h"
#include "dbf_table.h"
#include "ntx_build.h"
#include "ntx_index.h"
#include "ntx_key_list.h"
#include "ofd_lock.h"
#include "program_harness.h"
#include "session_texts.h"

namespace qv::screens {
namespace {

// Another station: its own shared open of a table.
class Station {
 public:
  explicit Station(const std::string& path) : t_(DbfTable::open(path, OpenMode::Shared)) {}
  DbfTable& table() { return *t_; }
  Value field(std::uint32_t recno, const char* name) {
    t_->load(recno);
    return t_->field_value(t_->field_index(name));
  }
  void write(std::uint32_t recno, const char* name, const Value& v) {
    t_->load(recno);
    ASSERT_TRUE(t_->lock_record());
    t_->replace(t_->field_index(name), v);
    t_->unlock();
  }

 private:
  std::unique_ptr<DbfTable> t_;
};

class EditTest : public ProgramTest {
 protected:
  void SetUp() override { names_table("A.DBF", 3); }
  Value stored(std::uint32_t recno, const char* name) {
    return Station(path("A.DBF")).field(recno, name);
  }
};

TEST_F(EditTest, EnteredValueIsWrittenAndTheHighlightMovesRight) {
  browse_entry(3).keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_EQ(s.cursor_row(), 5);
    EXPECT_EQ(s.cursor_col(), 1);
    EXPECT_EQ(s.attr(5, 1), parse_colour_text("w+/b,w+/r+").enhanced);
  });
  h().keys({ctl::kCtrlY}).type("ZED").keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_EQ(s.text(5, 1, 12), "ZED         ");
    EXPECT_EQ(s.cursor_col(), 14);  // the next column
    EXPECT_FALSE(s.cursor_visible());
    EXPECT_EQ(s.text(24, 48, 15), "      1/      3");  // the indicator is gone
    EXPECT_EQ(stored(1, "NAME"), text12("ZED"));
    EXPECT_EQ(stored(2, "NAME"), text12("NAME2"));
  });
  EXPECT_FALSE(run());
}

// The heading is wider than the number: the browse right-aligns it in the column, and the
// entry must cover the cell with no old digit left beside it.
TEST_F(ProgramTest, NumberEntryInAColumnWiderThanTheFieldCoversItsCell) {
  table("N.DBF", {{"CUSTNO", 'N', 5, 0, 0}}, {{{Value::number(69, 5, 0)}}});
  browse_entry(3).then([](const Screen& s) { EXPECT_EQ(s.text(5, 1, 6), "    69"); });
  h().keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(5, 1, 6), "    69");
    EXPECT_EQ(s.cursor_col(), 2);  // the entry's first position, over the digits' field
  });
  h().type("5").then([](const Screen& s) { EXPECT_EQ(s.text(5, 1, 6), " 5    "); });
  h().keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_EQ(s.text(5, 1, 6), "     5");
    EXPECT_EQ(Station(path("N.DBF")).field(1, "CUSTNO").number(), 5);
  });
  EXPECT_FALSE(run());
}

// An edit of the key field moves the record in the index order: the rows around it are
// read again in the new order, so the keys walk that order; any other edit redraws its row.
TEST_F(EditTest, EditThatMovesTheRecordInTheIndexRedrawsTheRowsAroundIt) {
  names_table("B.DBF", 4);
  NtxKeyList pairs(12);
  for (std::uint32_t i = 1; i <= 4; ++i) pairs.add(text12("NAME" + std::to_string(i)).text(), i);
  NtxBuildOptions options;
  options.key_expression = "NAME";
  build_ntx(path("NAME.NTX"), options, pairs);
  past_title();
  choose(4);  // B.DBF
  edit_mode();
  h().keys({K_ENTER, K_ENTER});  // Yes, NAME.NTX
  h().keys({K_DOWN, K_ENTER, ctl::kCtrlY}).type("ZED").keys({K_ENTER}).then([](const Screen& s) {
    for (int row = 5; row <= 8; ++row) {
      static const char* const kOrder[] = {"NAME1", "NAME3", "NAME4", "ZED  "};
      EXPECT_EQ(s.text(row, 1, 5), kOrder[row - 5]) << s.dump();
    }
    EXPECT_EQ(s.cursor_row(), 8);  // the edited record, in its new place
    EXPECT_EQ(s.text(24, 48, 15), "      2/      4");
  });
  h().keys({K_UP}).then([](const Screen& s) {
    EXPECT_EQ(s.cursor_row(), 7);
    EXPECT_EQ(s.text(24, 48, 7), "      4");
  });
  // QTY is not in the key: the record keeps its place and only its row is drawn again (the
  // change another station made to the first row meanwhile shows at the next full redraw).
  h().then([&](const Screen&) { Station(path("B.DBF")).write(1, "QTY", Value::number(99, 5, 0)); });
  h().keys({K_ENTER, ctl::kCtrlY}).type("77").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(7, 1, 18), "NAME4       \xBA   77");
    EXPECT_EQ(s.text(5, 1, 18), "NAME1       \xBA    1");
    EXPECT_EQ(s.cursor_row(), 7);
  });
  EXPECT_FALSE(run());
}

// Sees the screen whenever the program's table is about to change a record.
class WriteProbe final : public TableObserver {
 public:
  explicit WriteProbe(Headless& h) : h_(h) {}
  void on_table_event(DbfTable&, TableEvent event) override {
    if (event != TableEvent::Changing) return;
    indicator.push_back(h_.screen().text(24, 60, 6));
    colours.push_back(h_.screen().attr(24, 60));
  }
  std::vector<std::string> indicator;  // row 24 from column 60 at each write
  std::vector<std::uint8_t> colours;  // its attribute then

 private:
  Headless& h_;
};

TEST_F(EditTest, LockedShowsWhileTheWriteHappensAndOnlyThen) {
  WriteProbe probe(h());
  browse_entry(3).then([&](const Screen&) { program().area().table().set_observer(&probe); });
  h().keys({K_ENTER, K_ESC}).then([&](const Screen&) { EXPECT_TRUE(probe.indicator.empty()); });
  h().keys({K_LEFT, K_ENTER, ctl::kCtrlY}).type("NEW").keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_EQ(probe.indicator, std::vector<std::string>{"LOCKED"});
    EXPECT_EQ(probe.colours, std::vector<std::uint8_t>{parse_colour_text("gr+/b").standard});
    // Gone again, and the status display repaired the count under it.
    EXPECT_EQ(s.text(24, 48, 15), "      1/      3");
    program().area().table().set_observer(nullptr);
  });
  EXPECT_FALSE(run());
}

TEST_F(EditTest, EscOrAnUnchangedValueWritesNothing) {
  // Another station changes the field while the entry is open; neither Esc nor Enter on
  // the unchanged value may put the old value back.
  for (int ending : {K_ESC, K_ENTER}) {
    SCOPED_TRACE(ending);
    Headless fresh;
    Controls controls(fresh.console());
    Program p(controls);
    fresh.keys({K_ENTER, K_DOWN, K_DOWN, K_ENTER, K_HOME, K_ENTER, K_DOWN, K_ENTER, K_ENTER});
    fresh.then([&](const Screen&) { Station(path("A.DBF")).write(1, "NAME", text12("OTHER")); });
    fresh.keys({ending}).then([&](const Screen& s) {
      EXPECT_EQ(s.cursor_col(), 14);  // still moved right
      EXPECT_EQ(stored(1, "NAME"), text12("OTHER"));
    });
    fresh.keys({K_LEFT, K_ENTER, K_ESC}).then([&](const Screen& s) {
      EXPECT_EQ(s.text(5, 1, 12), "OTHER       ");  // the row read again
    });
    EXPECT_FALSE(fresh.run([&] { QUORVEL(p); }));
  }
}

TEST_F(EditTest, OnlyTheEditedFieldIsWrittenOverAnotherStationsChange) {
  browse_entry(3).keys({K_ENTER}).then(
      [&](const Screen&) { Station(path("A.DBF")).write(1, "QTY", Value::number(77, 5, 0)); });
  h().keys({ctl::kCtrlY}).type("MINE").keys({K_ENTER}).then([&](const Screen&) {
    EXPECT_EQ(stored(1, "NAME"), text12("MINE"));
    EXPECT_EQ(stored(1, "QTY").number(), 77);
  });
  EXPECT_FALSE(run());
}

// A starts editing the field, B writes it, A's Enter: B's change stays, A is told and sees
// B's value, and may edit again from there.
TEST_F(EditTest, AChangeAnotherStationMadeDuringTheEditIsNotOverwritten) {
  std::string before;
  browse_entry(3).then([&](const Screen& s) { before = s.dump(); });
  h().keys({K_ENTER}).then(
      [&](const Screen&) { Station(path("A.DBF")).write(1, "NAME", text12("BBBA ADLER")); });
  h().keys({ctl::kCtrlY}).type("AAAA ADLER").keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_EQ(s.bells(), 1);
    EXPECT_EQ(s.ch(9, 7), 218);
    EXPECT_EQ(s.ch(14, 72), 217);
    EXPECT_TRUE(shows(s, kChangedMeanwhileHead[0]));
    EXPECT_TRUE(shows(s, kChangedMeanwhileHead[1]));
    EXPECT_EQ(s.text(12, 9, 13), "BBBA ADLER   ");
    EXPECT_EQ(s.attr(12, 9), parse_colour_text("gr++/r+").standard);
    EXPECT_FALSE(s.contains("LOCKED"));
    EXPECT_EQ(stored(1, "NAME"), text12("BBBA ADLER"));
    // No lock is kept while the box waits.
    Station other(path("A.DBF"));
    other.table().load(1);
    EXPECT_TRUE(other.table().lock_record());
  });
  h().keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_FALSE(s.contains("ANOTHER STATION"));
    EXPECT_EQ(s.text(5, 1, 12), "BBBA ADLER  ");  // the value stored now
    EXPECT_EQ(s.cursor_col(), 1);  // the highlight stays on the field
    EXPECT_FALSE(s.cursor_visible());
  });
  h().keys({K_ENTER, ctl::kCtrlY}).type("AAAA ADLER").keys({K_ENTER}).then([&](const Screen&) {
    EXPECT_EQ(stored(1, "NAME"), text12("AAAA ADLER"));  // edited again from B's value
  });
  EXPECT_FALSE(run());
}

TEST_F(EditTest, NumbersDatesAndLogicalsAreTypedInTheirOwnForm) {
  table("T.DBF", {{"QTY", 'N', 5, 0, 0}, {"SINCE", 'D', 8, 0, 0}, {"OK", 'L', 1, 0, 0}},
        {{{Value::number(5, 5, 0), Value::date(Date()), Value::logical(false)}}});
  browse_entry(4);  // T.DBF after A.DBF
  h().keys({K_ENTER}).type("42").keys({K_ENTER});
  h().keys({K_ENTER}).type("031587").keys({K_ENTER});
  h().keys({K_ENTER}).type("T").keys({K_ENTER}).then([&](const Screen&) {
    Station t(path("T.DBF"));
    EXPECT_EQ(t.field(1, "QTY").number(), 42);
    EXPECT_EQ(t.field(1, "SINCE").display_text(), "03/15/87");
    EXPECT_TRUE(t.field(1, "OK").logical_value());
  });
  EXPECT_FALSE(run());
}

TEST_F(EditTest, LockHeldByAnotherStationRefusesTheEdit) {
  struct Case {
    const char* what;
    bool whole_file;
  };
  for (const Case c : {Case{"record lock", false}, Case{"file lock", true}}) {
    SCOPED_TRACE(c.what);
    Station other(path("A.DBF"));
    other.table().load(1);
    ASSERT_TRUE(c.whole_file ? other.table().lock_file() : other.table().lock_record());
    Headless fresh;
    Controls controls(fresh.console());
    Program p(controls);
    std::string before;
    fresh.keys({K_ENTER, K_DOWN, K_DOWN, K_ENTER, K_HOME, K_ENTER, K_DOWN, K_ENTER});
    fresh.then([&](const Screen& s) { before = s.dump(); });
    fresh.keys({K_ENTER, ctl::kCtrlY}).type("LOST").keys({K_ENTER}).then([&](const Screen& s) {
      EXPECT_EQ(s.bells(), 1);
      EXPECT_EQ(s.ch(10, 25), 218);
      EXPECT_EQ(s.ch(14, 55), 217);
      EXPECT_TRUE(shows(s, kLockFailureLines[0]));
      EXPECT_TRUE(shows(s, kLockFailureLines[1]));
      EXPECT_TRUE(shows(s, kLockFailureLines[2]));
      EXPECT_EQ(s.attr(11, 27), parse_colour_text("gr++/r+").standard);
      EXPECT_EQ(s.wait_limit_ms(), std::nullopt);
    });
    fresh.keys({K_ENTER}).then([&](const Screen& s) {
      EXPECT_EQ(s.dump(), before);  // the box gone, the stored value shown
      EXPECT_EQ(s.cursor_col(), 1);  // the highlight stays
      EXPECT_FALSE(s.cursor_visible());
      EXPECT_EQ(stored(1, "NAME"), text12("NAME1"));
    });
    EXPECT_FALSE(fresh.run([&] { QUORVEL(p); }));
    other.table().unlock();
  }
}

TEST_F(ProgramTest, EnterOnAnEmptyTableDoesNothing) {
  table("EMPTY.DBF", {{"NAME", 'C', 8, 0, 0}}, {});
  std::string before;
  browse_entry(3).then([&](const Screen& s) { before = s.dump(); });
  h().keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_EQ(s.dump(), before);
    EXPECT_FALSE(s.cursor_visible());  // no entry field
  });
  h().type("X").keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_FALSE(s.contains("RECORD LOCKED"));
    EXPECT_EQ(Station(path("EMPTY.DBF")).table().record_count(), 0u);
  });
  EXPECT_FALSE(run());
}

TEST_F(EditTest, EditOfAKeyFieldMovesItsIndexEntry) {
  NtxKeyList pairs(12);
  for (int i = 1; i <= 3; ++i) pairs.add(text12("NAME" + std::to_string(i)).text(), i);
  NtxBuildOptions options;
  options.key_expression = "NAME";
  build_ntx(path("A.NTX"), options, pairs);
  past_title();
  choose(3);
  edit_mode();
  h().keys({K_ENTER, K_ENTER});  // Yes, A.NTX
  h().keys({K_ENTER, ctl::kCtrlY}).type("AAA").keys({K_ENTER}).then([&](const Screen& s) {
    NtxIndex index(path("A.NTX"), NtxUse::Shared);
    EXPECT_EQ(index.seek("AAA", false), SeekResult::Found);
    EXPECT_EQ(index.recno(), 1u);
    EXPECT_EQ(index.seek("NAME1", false), SeekResult::NotFound);
    EXPECT_EQ(index.check().entries, 3u);
    EXPECT_EQ(s.text(5, 1, 3), "AAA");
  });
  // In key order the record now leads the file; change it to sort last.
  h().keys({K_LEFT, K_ENTER, ctl::kCtrlY})
      .type("ZZZ")
      .keys({K_ENTER, K_CTRL_PGUP})
      .then([](const Screen& s) {
        EXPECT_EQ(s.text(5, 1, 5), "NAME2");
        EXPECT_EQ(s.text(7, 1, 3), "ZZZ");
      });
  EXPECT_FALSE(run());
}

class MemoTest : public ProgramTest {
 protected:
  // M.DBF: NAME C(8), NOTES M, one record; its memo holds `memo` ("" leaves it blank).
  void memo_table(const std::string& memo) {
    table("M.DBF", {{"NAME", 'C', 8, 0, 0}, {"NOTES", 'M', 10, 0, 0}},
          {{{Value::character("ONE"), Value::memo(memo)}}});
  }
  std::string stored_memo() { return Station(path("M.DBF")).field(1, "NOTES").text(); }
  // The browse on M.DBF with the highlight on NOTES, then Enter.
  Headless& open_memo() { return browse_entry(3).keys({K_RIGHT, K_ENTER}); }
};

TEST_F(MemoTest, MemoShowsAMarkerAndEnterOpensItsBox) {
  memo_table("first line\r\nsecond line");
  browse_entry(3).then([](const Screen& s) { EXPECT_EQ(s.text(5, 10, 4), "MEMO"); });
  h().keys({K_RIGHT, K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.ch(4, 5), 201);
    EXPECT_EQ(s.ch(20, 74), 188);
    EXPECT_TRUE(shows(s, kMemoTitle, "NOTES"));
    EXPECT_EQ(s.text(6, 6, 11), "first line ");
    EXPECT_EQ(s.text(7, 6, 11), "second line");
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_EQ(s.cursor_row(), 6);
    EXPECT_EQ(s.cursor_col(), 6);
  });
  h().keys({K_DOWN, K_END}).type("!").keys({K_CTRL_END}).then([&](const Screen& s) {
    EXPECT_EQ(stored_memo(), "first line\r\nsecond line!");
    EXPECT_EQ(s.text(5, 1, 3), "ONE");  // the box is gone
    EXPECT_FALSE(s.cursor_visible());
  });
  EXPECT_FALSE(run());
}

TEST_F(MemoTest, LongTextWrapsAtTheBoxWidthAndEscKeepsTheStoredMemo) {
  const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu";
  memo_table(words + " " + words);
  open_memo().then([&](const Screen& s) {
    // The first line breaks after its last blank within the 68 columns.
    EXPECT_EQ(s.text(6, 6, 68), words + std::string(68 - words.size(), ' '));
    EXPECT_EQ(s.text(7, 6, 5), "alpha");
  });
  h().type("xyz").keys({K_ESC}).then(
      [&](const Screen&) { EXPECT_EQ(stored_memo(), words + " " + words); });
  EXPECT_FALSE(run());
}

// A table marked code page 1252 (driver byte 0x03): its field and its memo shown and typed
// in its own code page, the euro sign and Œ included.
class CodePageTest : public ProgramTest {
 protected:
  void SetUp() override {
    DbfTable::create(path("W.DBF"), {{"NAME", 'C', 8, 0, 0}, {"NOTES", 'M', 10, 0, 0}}, 0x03);
    auto t = DbfTable::open(path("W.DBF"), OpenMode::Exclusive);
    t->append_blank();
    t->replace(0, Value::character("caf\xE9 5\x80"));
    t->replace(1, Value::memo("Gr\xFC\xDF \x80"));
  }
  std::string stored(const char* name) { return Station(path("W.DBF")).field(1, name).text(); }
};

TEST_F(CodePageTest, FieldShownAndTypedInTheTablesCodePage) {
  browse_entry(3).then([](const Screen& s) { EXPECT_EQ(s.utf8(5, 1, 8), "café 5€ "); });
  // Typed over the first letter: the rest goes back as stored, and the entry shows it too.
  h().keys({K_ENTER}).type("X").then(
      [](const Screen& s) { EXPECT_EQ(s.utf8(5, 1, 8), "Xafé 5€ "); });
  h().keys({K_ENTER}).then([&](const Screen&) { EXPECT_EQ(stored("NAME"), "Xaf\xE9 5\x80 "); });
  // A typed letter is stored as the table's byte: é (0x82 of 437) as 0xE9, € as 0x80.
  h().keys({K_LEFT, K_ENTER, ctl::kCtrlY})
      .type("\x82t")
      .keys({K_LETTER + 0x20AC})
      .keys({K_ENTER})
      .then([&](const Screen&) { EXPECT_EQ(stored("NAME"), "\xE9t\x80     "); });
  // Neither a box-drawing character nor a Cyrillic letter has a place in code page 1252:
  // each rings the bell and the field keeps what it has.
  int bells = 0;
  h().keys({K_LEFT, K_ENTER, ctl::kCtrlY}).then([&](const Screen& s) { bells = s.bells(); });
  h().type("\xC4").keys({K_LETTER + 0x416}).then([&](const Screen& s) {
    EXPECT_EQ(s.bells(), bells + 2);
    EXPECT_EQ(s.text(5, 1, 8), "        ");
    EXPECT_TRUE(s.cursor_visible());  // still in the field
  });
  h().keys({K_ESC}).then([&](const Screen&) { EXPECT_EQ(stored("NAME"), "\xE9t\x80     "); });
  EXPECT_FALSE(run());
}

// A table of code page 866 (driver byte 0x26): Cyrillic shows as itself in the browse and
// in the entry, typed Cyrillic is stored as its bytes of 866, and a frame beside the text
// stays a frame.
TEST_F(ProgramTest, CyrillicTableShownAndTypedAsItself) {
  DbfTable::create(path("C.DBF"), {{"CITY", 'C', 8, 0, 0}}, 0x26);
  {
    auto t = DbfTable::open(path("C.DBF"), OpenMode::Exclusive);
    t->append_blank();
    t->replace(0, Value::character("\x8C\xAE\xE1\xAA\xA2\xA0"));  // Москва
  }
  browse_entry(3).then([](const Screen& s) {
    EXPECT_EQ(s.utf8(5, 1, 8), "Москва  ");
    EXPECT_EQ(s.code_page(5, 1), 866);
    EXPECT_EQ(s.letter(4, 1), U'═');  // the line under the headings, drawn in 437
    EXPECT_EQ(s.code_page(4, 1), 437);
  });
  h().keys({K_ENTER, ctl::kCtrlY, K_LETTER + 0x416, K_LETTER + 0x451})
      .type("1")
      .then([](const Screen& s) { EXPECT_EQ(s.utf8(5, 1, 8), "Жё1     "); });
  h().keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_EQ(Station(path("C.DBF")).field(1, "CITY").text(),
              "\x86\xF1"
              "1     ");
    EXPECT_EQ(s.utf8(5, 1, 8), "Жё1     ");
  });
  EXPECT_FALSE(run());
}

TEST_F(CodePageTest, MemoShownAndSavedInTheTablesCodePage) {
  browse_entry(3).keys({K_RIGHT, K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.utf8(6, 6, 6), "Grüß €");
  });
  h().type("!").keys({K_LETTER + 0x152}).keys({K_CTRL_END}).then([&](const Screen&) {
    EXPECT_EQ(stored("NOTES"), "!\x8CGr\xFC\xDF \x80");
  });
  // A character the table cannot hold rings the bell and is not typed.
  int bells = 0;
  h().keys({K_ENTER}).then([&](const Screen& s) { bells = s.bells(); });
  h().type("\xC4").keys({K_LETTER + 0x416}).then([&](const Screen& s) {
    EXPECT_EQ(s.bells(), bells + 2);
    EXPECT_EQ(s.utf8(6, 6, 8), "!ŒGrüß €");
  });
  h().keys({K_CTRL_END}).then([&](const Screen&) {
    EXPECT_EQ(stored("NOTES"), "!\x8CGr\xFC\xDF \x80");
  });
  EXPECT_FALSE(run());
}

TEST_F(MemoTest, MemoOfAnotherStationsLockedRecordIsNotWritten) {
  memo_table("");
  Station other(path("M.DBF"));
  other.table().load(1);
  ASSERT_TRUE(other.table().lock_record());
  open_memo().type("mine").keys({K_CTRL_END}).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kLockFailureLines[0]));
  });
  h().keys({K_ENTER}).then([&](const Screen&) { EXPECT_EQ(stored_memo(), ""); });
  EXPECT_FALSE(run());
}

TEST_F(MemoTest, AMemoAnotherStationChangedWhileTheBoxWasOpenIsNotOverwritten) {
  memo_table("ours");
  open_memo().then([&](const Screen&) {
    Station(path("M.DBF")).write(1, "NOTES", Value::memo("theirs\r\nsecond line"));
  });
  h().type("x").keys({K_CTRL_END}).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kChangedMeanwhileHead[0]));
    EXPECT_EQ(s.text(12, 9, 7), "theirs ");  // the first line of the memo stored now
    EXPECT_EQ(stored_memo(), "theirs\r\nsecond line");
  });
  h().keys({K_ENTER, K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(6, 6, 7), "theirs ");  // the box opens on the new text
  });
  h().type("x").keys({K_CTRL_END}).then([&](const Screen&) {
    EXPECT_EQ(stored_memo(), "xtheirs\r\nsecond line");
  });
  EXPECT_FALSE(run());
}

// Memos past the 65,535 bytes of a text (the size other writers leave): the marker, the box
// and a save; past what the box takes, a notice naming the record and the field.
TEST_F(MemoTest, AMemoOfMegabytesShowsEditsAndSaves) {
  std::string big;
  for (int i = 0; big.size() < (3u << 20); ++i) big += "line " + std::to_string(i) + "\r\n";
  memo_table(big);
  browse_entry(3).then([](const Screen& s) { EXPECT_EQ(s.text(5, 10, 4), "MEMO"); });
  h().keys({K_RIGHT, K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(6, 6, 7), "line 0 ");
    EXPECT_EQ(s.text(18, 6, 8), "line 12 ");
  });
  h().keys({K_PGDN}).then([](const Screen& s) { EXPECT_EQ(s.text(18, 6, 8), "line 13 "); });
  h().type("X").keys({K_CTRL_END}).then([&](const Screen& s) {
    std::string want = big;
    want.insert(want.find("line 13\r\n"), "X");
    EXPECT_EQ(stored_memo(), want);
    EXPECT_FALSE(s.contains("Memo: NOTES"));
  });
  EXPECT_FALSE(run());
}

TEST_F(MemoTest, AMemoLongerThanTheBoxTakesIsNamedAndLeftAlone) {
  const std::string huge((16u << 20) + 1, 'h');
  memo_table(huge);
  std::string before;
  browse_entry(3).keys({K_RIGHT}).then([&](const Screen& s) {
    EXPECT_EQ(s.text(5, 10, 4), "MEMO");
    before = s.dump();
  });
  h().keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.bells(), 1);
    EXPECT_EQ(s.text(11, 9, 48), "RECORD 1, FIELD NOTES: A MEMO OF 16777217 BYTES.");
    EXPECT_EQ(s.text(12, 9, 63), "THE MEMO BOX TAKES AT MOST 16777216 BYTES; IT IS LEFT AS IT IS.");
    EXPECT_FALSE(s.contains("Memo: NOTES"));
  });
  h().keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_EQ(s.dump(), before);  // the browse goes on
    EXPECT_EQ(stored_memo(), huge);
  });
  EXPECT_FALSE(run());
}

TEST_F(MemoTest, FaultInACommandShowsTheErrorLineAndTheBrowseGoesOn) {
  // Another station keeps the memo file's allocation lock (doc/locking.md) while the memo
  // box is open, so saving the memo faults once the wait for it is over.
  memo_table("");
  std::string before;
  const int holder = ::open(path("M.DBT").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  browse_entry(3).keys({K_RIGHT}).then([&](const Screen& s) { before = s.dump(); });
  h().keys({K_ENTER}).then([&](const Screen&) {
    ASSERT_TRUE(try_lock(holder, 1000000000ULL, 1, LockKind::Exclusive, "M.DBT"));
  });
  h().type("note").keys({K_CTRL_END}).then([&](const Screen& s) {
    const std::string line = s.row(0);
    EXPECT_EQ(line.substr(0, 18), "Proc EDITREC line ");
    EXPECT_NE(line.find("M.DBT"), std::string::npos) << line;
    EXPECT_EQ(s.wait_limit_ms(), std::nullopt);
    EXPECT_GT(table_clock().slept_ms(), 0);  // the wait ran on the test's clock
    ::close(holder);
    // The lock was given back: another station can lock the record.
    Station other(path("M.DBF"));
    other.table().load(1);
    EXPECT_TRUE(other.table().lock_record());
  });
  h().keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_EQ(s.dump(), before);  // the screen as before the command
    EXPECT_FALSE(s.cursor_visible());
  });
  h().keys({K_LEFT}).then([](const Screen& s) {
    EXPECT_EQ(s.cursor_col(), 1);  // the browse goes on
  });
  EXPECT_FALSE(run());
  EXPECT_EQ(status(), -1);
}

TEST_F(ProgramTest, DamagedTableAsksRetryAndNDropsIt) {
  names_table("A.DBF", 1);
  std::ofstream(path("BAD.DBF"), std::ios::binary) << std::string(40, '\x7F');
  past_title();
  choose(4);  // BAD.DBF
  edit_mode().then([](const Screen& s) {
    const std::string text = s.row(0) + s.row(1);
    EXPECT_EQ(text.substr(0, 5), "Proc ");
    EXPECT_NE(text.find("BAD.DBF: not a dBase III, dBase IV or FoxPro table"), std::string::npos)
        << s.dump();
    EXPECT_NE(text.find("Retry? (Y/N)"), std::string::npos) << s.dump();
  });
  h().keys({'x'}).then([](const Screen& s) {  // only Y or N answer
    EXPECT_TRUE(s.contains("Retry? (Y/N)"));
  });
  h().keys({'n'});  // the only pick declined: no table is left, and the program ends
  EXPECT_TRUE(run());
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(program().S.NUMFILES, 0);
}

TEST_F(ProgramTest, RetryOpensTheTableOnceItIsSound) {
  std::ofstream(path("A.DBF"), std::ios::binary) << std::string(40, '\x7F');
  past_title();
  choose(3);
  edit_mode().then([&](const Screen&) {
    std::filesystem::remove(path("A.DBF"));
    names_table("A.DBF", 2);
  });
  h().keys({'Y'}).then(
      [](const Screen& s) { EXPECT_TRUE(shows(s, session_texts::kUseIndex, "A.DB")); });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, FaultOutsideACommandEndsTheProgram) {
  // A memo pointer past the end of the memo file: the browse cannot show the record.
  table("M.DBF", {{"NAME", 'C', 8, 0, 0}, {"NOTES", 'M', 10, 0, 0}},
        {{{Value::character("ONE"), Value::memo("text")}}});
  std::filesystem::resize_file(path("M.DBT"), 512);
  browse_entry(3).then([](const Screen& s) { EXPECT_EQ(s.row(0).substr(0, 5), "Proc "); });
  h().keys({K_ENTER});
  EXPECT_TRUE(run());
  EXPECT_EQ(status(), 1);
  EXPECT_NE(message().find("M.DBT"), std::string::npos) << message();
}

}  // namespace
}  // namespace qv::screens
