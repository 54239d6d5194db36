// Screen tests of the browse control over real tables in a temporary directory; a second
// set of work areas on the same files plays another station.
#include "browse_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "control_keys.h"
#include "entry_read.h"
#include "headless.h"
#include "table_context.h"
#include "temp_dir.h"

namespace qv {
namespace {

// Writes `count` records; `fill(area, i)` sets the fields of record i (1-based).
void make_table(const std::string& path, const std::vector<FieldInfo>& fields, int count,
                const std::function<void(WorkArea&, int)>& fill) {
  DbfTable::create(path, fields);
  WorkAreas w;
  ASSERT_TRUE(w.use(path, OpenMode::Exclusive));
  for (int i = 1; i <= count; ++i) {
    ASSERT_TRUE(w.append_blank());
    fill(w.current(), i);
  }
}

std::string name_of(int i) { return "NAME" + std::to_string(i); }

struct Call {
  int mode, column, row, col;
  std::uint32_t recno;
};

class BrowseTest : public ::testing::Test {
 protected:
  void open_people(int count) {
    path = dir.file("PEOPLE.DBF");
    make_table(path, {{"NAME", 'C', 10, 0, 0}, {"QTY", 'N', 5, 0, 0}, {"OK", 'L', 1, 0, 0}}, count,
               [](WorkArea& a, int i) {
                 a.replace("NAME", Value::character(name_of(i)));
                 a.replace("QTY", Value::number((i * 10) % 100000, 5, 0));
                 a.replace("OK", Value::logical(i % 2 == 0));
               });
    ASSERT_TRUE(areas.use(path));
    setup.columns = setup.headings = {"NAME", "QTY", "OK"};
  }

  // Runs the browse; `on_key` answers mode 4 calls (default: Esc ends, else 1).
  void run(std::function<BrowseResult(int key)> on_key = {}) {
    const bool ended = h.run([&] {
      dbedit(h.console(), areas.current(), {&ctx, nullptr, nullptr}, setup, [&](int mode, int col) {
        calls.push_back({mode, col, h.console().cursor_row(), h.console().cursor_col(),
                         areas.current().recno()});
        if (mode != kBrowseKey) return BrowseResult::Continue;
        const int key = h.console().last_key();
        if (on_key) return on_key(key);
        return key == K_ESC ? BrowseResult::End : BrowseResult::Continue;
      });
    });
    EXPECT_TRUE(ended) << "the browse did not end by itself";
    EXPECT_TRUE(h.script_done());
  }

  std::vector<int> modes() const {
    std::vector<int> out;
    for (const auto& c : calls) out.push_back(c.mode);
    return out;
  }

  test::TempDir dir;
  std::string path;
  Headless h;
  WorkAreas areas;
  TableContext ctx{areas};
  BrowseSetup setup{3, 1, 22, 79, {}, {}, {}, "\xCD", "\xBA", "\xCD"};
  std::vector<Call> calls;
  std::uint8_t std_attr = 0, enh_attr = 0;

  void SetUp() override {
    h.console().set_colour("w+/b,w+/r+");
    std_attr = h.console().standard_attr();
    enh_attr = h.console().enhanced_attr();
  }
};

TEST_F(BrowseTest, WindowHeadingsSeparatorsAndSeventeenRows) {
  open_people(30);
  h.then([&](const Screen& s) {
     // Headings on row 3, each as wide as the wider of heading and value, separated.
     EXPECT_EQ(s.text(3, 1, 20), "NAME      \xBAQTY  \xBAOK ");
     EXPECT_EQ(s.text(4, 1, 79), std::string(79, '\xCD'));
     EXPECT_EQ(s.text(5, 1, 20),
               "NAME1     \xBA   10\xBA"
               "F  ");
     EXPECT_EQ(s.text(21, 1, 20),
               "NAME17    \xBA  170\xBA"
               "F  ");
     EXPECT_EQ(s.text(22, 1, 79), std::string(79, '\xCD'));
     // The current cell in the enhanced colour, the rest of its row in the standard one.
     EXPECT_TRUE(s.attr_run(5, 1, 10, enh_attr));
     EXPECT_TRUE(s.attr_run(5, 11, 69, std_attr));
     EXPECT_EQ(s.attr(23, 1), 0x07);  // nothing below the window
   }).keys({K_ESC});
  run();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].mode, kBrowseIdle);  // once right after the start
  EXPECT_EQ(calls[0].column, 1);
  EXPECT_EQ(calls[0].row, 5);
  EXPECT_EQ(calls[0].col, 1);
  EXPECT_EQ(calls[1].mode, kBrowseKey);
}

TEST_F(BrowseTest, MovementKeysAndTheModesAtTheEnds) {
  open_people(30);
  struct Step {
    std::vector<int> keys;
    int mode;  // the idle call after the keys
    std::uint32_t recno;  // the current record then
    int row;  // the screen row of the highlight
  } steps[] = {
      {{K_UP}, kBrowseTop, 1, 5},
      {{K_DOWN}, kBrowseIdle, 2, 6},
      {{K_PGDN}, kBrowseIdle, 19, 10},  // the rows fill the window: 14..30
      {{K_PGDN}, kBrowseIdle, 30, 21},  // a short page ends on the last record
      {{K_DOWN}, kBrowseBottom, 30, 21},
      {{K_PGDN}, kBrowseBottom, 30, 21},
      {{K_PGUP}, kBrowseIdle, 13, 17},  // only twelve records above it
      {{K_CTRL_PGUP}, kBrowseIdle, 1, 5},
      {{K_PGUP}, kBrowseTop, 1, 5},
      {{K_CTRL_PGDN}, kBrowseIdle, 30, 21},
      {std::vector<int>(17, K_UP), kBrowseIdle, 13, 5},  // scrolls at the top row
      {{K_UP}, kBrowseIdle, 12, 5},
  };
  for (const auto& st : steps) h.keys(st.keys);
  h.keys({K_ESC});
  run();
  ASSERT_EQ(calls.size(), std::size(steps) + 2);
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const Call& c = calls[i + 1];
    EXPECT_EQ(c.mode, steps[i].mode);
    EXPECT_EQ(c.recno, steps[i].recno);
    EXPECT_EQ(c.row, steps[i].row);
  }
  EXPECT_EQ(h.screen().text(5, 1, 6), "NAME12");
  EXPECT_EQ(areas.current().recno(), 12u);  // the highlighted record stays current
}

TEST_F(BrowseTest, RowsAfterPagingShowTheRecordsInOrder) {
  open_people(100);
  h.keys({K_PGDN, K_PGDN, K_DOWN, K_DOWN})
      .then([&](const Screen& s) {
        for (int r = 0; r < 17; ++r)
          EXPECT_EQ(s.text(5 + r, 1, 10), [&] {
            std::string t = name_of(35 + r);
            t.resize(10, ' ');
            return t;
          }()) << r;
        EXPECT_TRUE(s.attr_run(7, 1, 10, enh_attr));
      })
      .keys({K_ESC});
  run();
  // Idle calls come only when no key is waiting: none between the typed-ahead keys.
  EXPECT_EQ(modes(), (std::vector<int>{kBrowseIdle, kBrowseIdle, kBrowseKey}));
}

TEST_F(BrowseTest, EmptyTableShowsHeadingsAndCallsModeThree) {
  open_people(0);
  h.then([&](const Screen& s) {
     EXPECT_EQ(s.text(3, 1, 4), "NAME");
     // No record, no highlight: the rows hold only the column separators.
     EXPECT_EQ(s.text(5, 1, 20), "          \xBA     \xBA   ");
     EXPECT_TRUE(s.attr_run(5, 1, 79, std_attr));
   })
      .keys({K_DOWN})
      .keys({K_ESC});
  run();
  EXPECT_EQ(modes(), (std::vector<int>{kBrowseEmpty, kBrowseEmpty, kBrowseKey}));
}

TEST_F(BrowseTest, RecordsAppendedByAnotherStationAppearAtTheNextMove) {
  open_people(3);
  WorkAreas other;
  ASSERT_TRUE(other.use(path));
  h.keys({K_CTRL_PGDN})
      .keys({K_DOWN})
      .then([&](const Screen&) {
        ASSERT_TRUE(other.append_blank());
        other.current().replace("NAME", Value::character("LATE"));
        other.current().unlock();
      })
      .keys({K_DOWN})
      .then([&](const Screen& s) {
        EXPECT_EQ(s.text(8, 1, 4), "LATE");
        EXPECT_TRUE(s.attr_run(8, 1, 10, enh_attr));
      })
      .keys({K_ESC});
  run();
  EXPECT_EQ(modes(), (std::vector<int>{0, 0, kBrowseBottom, 0, kBrowseKey}));
  EXPECT_EQ(calls[3].recno, 4u);
}

TEST_F(BrowseTest, EmptyTableFilledByAnotherStation) {
  open_people(0);
  WorkAreas other;
  ASSERT_TRUE(other.use(path));
  h.then([&](const Screen&) {
     ASSERT_TRUE(other.append_blank());
     other.current().replace("NAME", Value::character("FIRST"));
     other.current().unlock();
   })
      .keys({K_DOWN})
      .then([&](const Screen& s) { EXPECT_EQ(s.text(5, 1, 5), "FIRST"); })
      .keys({K_ESC});
  run();
  EXPECT_EQ(modes(), (std::vector<int>{kBrowseEmpty, kBrowseIdle, kBrowseKey}));
}

// Result 1 reads only the current record's row again; result 2 reads all rows.
TEST_F(BrowseTest, ResultOneAgainstResultTwo) {
  open_people(60);
  WorkAreas other;
  ASSERT_TRUE(other.use(path));
  auto change = [&](std::uint32_t recno, const char* name) {
    other.current().go_to(recno);
    ASSERT_TRUE(other.current().lock_record());
    other.current().replace("NAME", Value::character(name));
    other.current().unlock();
  };
  h.then([&](const Screen&) {
     change(1, "CHANGED1");
     change(3, "CHANGED3");
   })
      .type("1")
      .then([&](const Screen& s) {
        EXPECT_EQ(s.text(5, 1, 8), "CHANGED1");  // the current row, read again
        EXPECT_EQ(s.text(7, 1, 8), "NAME3   ");  // the others as they were read
      })
      .type("2")
      .then([&](const Screen& s) { EXPECT_EQ(s.text(7, 1, 8), "CHANGED3"); })
      .type("g")  // moves to a record that is not shown, returns 1
      .then([&](const Screen& s) {
        EXPECT_EQ(s.text(5, 1, 6), "NAME30");  // all rows read around it, on the same row
        EXPECT_EQ(s.text(6, 1, 6), "NAME31");
        EXPECT_TRUE(s.attr_run(5, 1, 10, enh_attr));
      })
      .type("h")  // moves to a shown record, returns 1: the highlight moves to its row
      .then([&](const Screen& s) {
        EXPECT_TRUE(s.attr_run(8, 1, 10, enh_attr));
        EXPECT_TRUE(s.attr_run(5, 1, 10, std_attr));
      })
      .keys({K_ESC});
  run([&](int key) {
    if (key == 'g') areas.current().go_to(30);
    if (key == 'h') areas.current().go_to(33);
    if (key == K_ESC) return BrowseResult::End;
    return key == '2' ? BrowseResult::Redraw : BrowseResult::Continue;
  });
  EXPECT_EQ(areas.current().recno(), 33u);
}

TEST_F(BrowseTest, CursorOnTheHighlightedCellBeforeEveryCall) {
  open_people(5);
  h.keys({K_RIGHT}).keys({K_DOWN}).keys({K_RIGHT}).type("x").keys({K_ESC});
  run();
  ASSERT_EQ(calls.size(), 7u);
  const int want[][3] = {{1, 5, 1},  {2, 5, 12}, {2, 6, 12}, {3, 6, 18},
                         {3, 6, 18}, {3, 6, 18}, {3, 6, 18}};
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].column, want[i][0]);
    EXPECT_EQ(calls[i].row, want[i][1]);
    EXPECT_EQ(calls[i].col, want[i][2]);
  }
}

TEST_F(BrowseTest, PanningWhenTheColumnsDoNotFit) {
  // Twelve columns of ten characters: seven fit in 79 columns (7 * 10 + 6 separators).
  path = dir.file("WIDE.DBF");
  std::vector<FieldInfo> fields;
  for (int i = 1; i <= 12; ++i) fields.push_back({"F" + std::to_string(i), 'C', 10, 0, 0});
  make_table(path, fields, 3, [](WorkArea& a, int r) {
    for (int i = 1; i <= 12; ++i)
      a.replace("F" + std::to_string(i),
                Value::character("r" + std::to_string(r) + "c" + std::to_string(i)));
  });
  ASSERT_TRUE(areas.use(path));
  for (const auto& f : fields) setup.columns.push_back(f.name);
  auto first_heading = [](const Screen& s) { return s.text(3, 1, 3); };
  h.then([&](const Screen& s) {
     EXPECT_EQ(first_heading(s), "F1 ");
     EXPECT_EQ(s.text(3, 67, 2), "F7");
     EXPECT_EQ(s.text(3, 77, 3), "   ");  // F8 does not fit
   })
      .keys(std::vector<int>(7, K_RIGHT))  // onto F8: the columns pan to show it
      .then([&](const Screen& s) {
        EXPECT_EQ(first_heading(s), "F2 ");
        EXPECT_EQ(s.text(3, 67, 2), "F8");
        EXPECT_TRUE(s.attr_run(5, 67, 10, enh_attr));
      })
      .keys({K_HOME})
      .then([&](const Screen& s) { EXPECT_TRUE(s.attr_run(5, 1, 10, enh_attr)); })
      .keys({K_CTRL_RIGHT})  // F2 leaves the screen, so F3 becomes current
      .then([&](const Screen& s) {
        EXPECT_EQ(first_heading(s), "F3 ");
        EXPECT_TRUE(s.attr_run(5, 1, 10, enh_attr));
      })
      .keys({K_CTRL_END})
      .then([&](const Screen& s) {
        EXPECT_EQ(first_heading(s), "F6 ");
        EXPECT_EQ(s.text(3, 67, 3), "F12");
        EXPECT_TRUE(s.attr_run(5, 67, 10, enh_attr));
      })
      .keys({K_CTRL_LEFT})  // F12 leaves on the right: F11 becomes current
      .then([&](const Screen& s) {
        EXPECT_EQ(first_heading(s), "F5 ");
        EXPECT_TRUE(s.attr_run(5, 67, 10, enh_attr));
      })
      .keys({K_CTRL_HOME})
      .then([&](const Screen& s) {
        EXPECT_EQ(first_heading(s), "F1 ");
        EXPECT_TRUE(s.attr_run(5, 1, 10, enh_attr));
      })
      .keys({K_ESC});
  run();
}

TEST_F(BrowseTest, HelpThroughTheBindingNeverReachesTheUserFunction) {
  open_people(3);
  int helps = 0;
  h.console().bind_key(K_F1, [&](const WaitContext& w) {
    ++helps;
    EXPECT_EQ(w.procedure, "EDITFILE");
  });
  h.keys({K_F1, K_DOWN}).keys({K_ESC});
  const bool ended = h.run([&] {
    dbedit(h.console(), areas.current(), {&ctx, nullptr, nullptr}, setup,
           [&](int mode, int) {
             calls.push_back({mode, 0, 0, 0, areas.current().recno()});
             return mode == kBrowseKey ? BrowseResult::End : BrowseResult::Continue;
           },
           {"EDITFILE", 50, ""});
  });
  EXPECT_TRUE(ended);
  EXPECT_EQ(helps, 1);
  EXPECT_EQ(modes(), (std::vector<int>{kBrowseIdle, kBrowseIdle, kBrowseKey}));
}

// An ordering of the records from the last to the first that counts how often it is asked:
// the browse must move through the area's order, and only as far as the rows it shows.
class CountingReverseOrder final : public RecordOrder {
 public:
  explicit CountingReverseOrder(int& steps) : steps_(steps) {}
  std::uint32_t first(DbfTable& t) override { return ++steps_, t.record_count(); }
  std::uint32_t last(DbfTable& t) override { return ++steps_, t.record_count() > 0 ? 1 : 0; }
  std::uint32_t next(DbfTable&, std::uint32_t recno) override { return ++steps_, recno - 1; }
  std::uint32_t previous(DbfTable& t, std::uint32_t recno) override {
    ++steps_;
    return recno < t.record_count() ? recno + 1 : 0;
  }
  void on_table_event(DbfTable&, TableEvent) override {}

 private:
  int& steps_;
};

TEST_F(BrowseTest, MovesThroughTheAreasOrderReadingOnlyTheRowsShown) {
  open_people(20000);
  int steps = 0;
  areas.current().set_order(std::make_unique<CountingReverseOrder>(steps));
  areas.current().go_top();
  std::vector<int> per_key;
  auto mark = [&](const Screen&) { per_key.push_back(steps); };
  h.then([&](const Screen& s) {
     mark(s);
     EXPECT_EQ(s.text(5, 1, 10), "NAME20000 ");
     EXPECT_EQ(s.text(6, 1, 10), "NAME19999 ");
   })
      .keys({K_PGDN})
      .then([&](const Screen& s) {
        mark(s);
        EXPECT_EQ(s.text(5, 1, 10), "NAME19983 ");
      })
      .keys({K_DOWN})
      .then(mark)
      .keys({K_CTRL_PGDN})
      .then([&](const Screen& s) {
        mark(s);
        EXPECT_EQ(s.text(21, 1, 10), "NAME1     ");
        EXPECT_TRUE(s.attr_run(21, 1, 10, enh_attr));
      })
      .keys({K_PGUP})
      .then(mark)
      .keys({K_ESC});
  run();
  ASSERT_EQ(per_key.size(), 5u);
  // A page reads about two pages of rows, a line step a row or two: never the table.
  EXPECT_LE(per_key[0], 40);
  for (std::size_t i = 1; i < per_key.size(); ++i) EXPECT_LE(per_key[i] - per_key[i - 1], 60) << i;
  EXPECT_EQ(areas.current().recno(), 18u);
}

// Editing in place, as the program does it: an entry field at the cursor the browse left on
// the highlighted cell, the value written under a lock, a Right key pushed, result 1.
TEST_F(BrowseTest, EntryOverTheHighlightedCellThenResultOne) {
  open_people(5);
  EntryRead fields(h.console());
  h.keys({K_DOWN, K_ENTER})
      .then([&](const Screen& s) {
        EXPECT_EQ(s.text(6, 1, 10), "NAME2     ");
        EXPECT_EQ(s.cursor_row(), 6);
        EXPECT_EQ(s.cursor_col(), 1);
      })
      .type("BOB")
      .keys({K_ENTER})
      .then([&](const Screen& s) {
        EXPECT_EQ(s.text(6, 1, 10), "BOBE2     ");  // overwritten, and read back from the file
        EXPECT_TRUE(s.attr_run(6, 12, 5, enh_attr));  // the pushed Right moved the highlight
        EXPECT_TRUE(s.attr_run(6, 1, 10, std_attr));
      })
      .keys({K_ESC});
  run([&](int key) {
    if (key == K_ESC) return BrowseResult::End;
    if (key != K_ENTER) return BrowseResult::Continue;
    WorkArea& a = areas.current();
    Value edited = a.field("NAME");
    fields.add(h.console().cursor_row(), h.console().cursor_col(), "NEWVALUE", &edited);
    fields.read();
    EXPECT_TRUE(a.lock_record());
    a.replace("NAME", edited);
    a.unlock();
    h.console().push_keys({K_RIGHT});
    return BrowseResult::Continue;
  });
  WorkAreas other;
  ASSERT_TRUE(other.use(path));
  other.current().go_to(2);
  EXPECT_EQ(other.current().field("NAME").text(), "BOBE2     ");
}

// The order of the NAME field, worked out afresh at every step from the file as it is now
// (read through a work area of its own), like an index that other stations keep current.
class ByNameOrder final : public RecordOrder {
 public:
  explicit ByNameOrder(const std::string& path) { reader_.use(path); }
  std::uint32_t first(DbfTable&) override { return at(0); }
  std::uint32_t last(DbfTable&) override { return at(static_cast<int>(sorted().size()) - 1); }
  std::uint32_t next(DbfTable&, std::uint32_t recno) override { return at(place(recno) + 1); }
  std::uint32_t previous(DbfTable&, std::uint32_t recno) override { return at(place(recno) - 1); }
  void on_table_event(DbfTable&, TableEvent) override {}

 private:
  std::vector<std::pair<std::string, std::uint32_t>> sorted() {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    WorkArea& a = reader_.current();
    for (a.go_top(); !a.eof(); a.skip(1)) out.push_back({a.field("NAME").text(), a.recno()});
    std::sort(out.begin(), out.end());
    return out;
  }
  int place(std::uint32_t recno) {
    const auto s = sorted();
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s[i].second == recno) return static_cast<int>(i);
    return -1;
  }
  std::uint32_t at(int i) {
    const auto s = sorted();
    return i >= 0 && i < static_cast<int>(s.size()) ? s[i].second : 0;
  }
  WorkAreas reader_;
};

TEST_F(BrowseTest, StaysRightWhenAnotherStationMovesARecordInTheOrder) {
  open_people(5);
  areas.current().set_order(std::make_unique<ByNameOrder>(path));
  areas.current().go_top();
  WorkAreas other;
  ASSERT_TRUE(other.use(path));
  h.then([&](const Screen& s) {
     EXPECT_EQ(s.text(6, 1, 5), "NAME2");
     other.current().go_to(2);
     ASSERT_TRUE(other.current().lock_record());
     other.current().replace("NAME", Value::character("ZED"));
     other.current().unlock();
   })
      .keys({K_DOWN})  // the record below is no longer the one shown there
      .then([&](const Screen& s) {
        const char* want[] = {"NAME1", "NAME3", "NAME4", "NAME5", "ZED  "};
        for (int r = 0; r < 5; ++r) EXPECT_EQ(s.text(5 + r, 1, 5), want[r]) << r;
        EXPECT_TRUE(s.attr_run(6, 1, 10, enh_attr));
      })
      .keys({K_ESC});
  run();
  EXPECT_EQ(areas.current().recno(), 3u);
}

// A filled memo shows "MEMO" and an empty one "memo", so the records with notes stand out.
TEST_F(BrowseTest, MemoFieldsShowAMarkerAndDatesTheirDefaultForm) {
  path = dir.file("NOTES.DBF");
  make_table(path, {{"NOTE", 'M', 10, 0, 0}, {"WHEN", 'D', 8, 0, 0}}, 2, [](WorkArea& a, int i) {
    if (i == 1) a.replace("NOTE", Value::memo("a long text"));
    if (i == 1) a.replace("WHEN", Value::date(Date::from_ymd(2024, 12, 31)));
  });
  ASSERT_TRUE(areas.use(path));
  setup.columns = {"NOTE", "WHEN"};
  h.then([&](const Screen& s) {
     EXPECT_EQ(s.text(5, 1, 13),
               "MEMO\xBA"
               "12/31/24");
     EXPECT_EQ(s.text(6, 1, 13),
               "memo\xBA"
               "  /  /  ");
   }).keys({K_ESC});
  run();
}

// Text of a code page 1252 table in the screen's code page, a character the screen has no
// glyph for as the stand-in; numeric fields as other writers store real numbers, as stored.
TEST_F(BrowseTest, TextInTheTablesCodePageAndWideNumbersAsStored) {
  path = dir.file("EURO.DBF");
  DbfTable::create(path,
                   {{"NAME", 'C', 6, 0, 0}, {"REAL", 'N', 24, 15, 0}, {"FINE", 'N', 30, 20, 0}},
                   0x03, FieldRules::AsRead);
  {
    WorkAreas w;
    ASSERT_TRUE(w.use(path, OpenMode::Exclusive));
    ASSERT_TRUE(w.append_blank());
    w.current().replace("NAME", Value::character("caf\xE9\x80"));
    w.current().replace("REAL", Value::number(3.25));
    w.current().replace("FINE", Value::number(0.5));
  }
  ASSERT_TRUE(areas.use(path));
  setup.columns = {"NAME", "REAL", "FINE"};
  setup.column_separator = "\xB3";
  h.then([&](const Screen& s) {
     // The table's bytes as stored, each cell showing its letter of code page 1252; the
     // separator between the columns stays the frame glyph of 437.
     EXPECT_EQ(s.text(5, 1, 6), "caf\xE9\x80 ");
     EXPECT_EQ(s.utf8(5, 1, 6), "café€ ");
     EXPECT_EQ(s.code_page(5, 1), 1252);
     EXPECT_EQ(s.letter(5, 7), U'│');
     EXPECT_EQ(s.code_page(5, 7), 437);
     EXPECT_EQ(s.text(5, 8, 24), "       3.250000000000000");
     EXPECT_EQ(s.text(5, 33, 30), "        0.50000000000000000000");
   }).keys({K_ESC});
  run();
}

TEST_F(BrowseTest, ColumnsEndAtTheFirstEmptyText) {
  open_people(2);
  setup.columns = setup.headings = {"OK", "NAME", "", ""};
  h.then([&](const Screen& s) {
     EXPECT_EQ(s.text(3, 1, 14), "OK\xBANAME       ");
     EXPECT_EQ(s.text(5, 1, 14), "F \xBANAME1      ");
   })
      .keys({K_CTRL_END})
      .then([&](const Screen& s) { EXPECT_TRUE(s.attr_run(5, 4, 10, enh_attr)); })
      .keys({K_ESC});
  run();
  EXPECT_EQ(calls.back().column, 2);
}

TEST_F(BrowseTest, ExpressionColumnsWithPictures) {
  open_people(2);
  setup.columns = {"QTY*1000", "TRIM(NAME)+'!'"};
  setup.headings = {"BIG", "SHOUT"};
  setup.pictures = {"999,999", ""};
  h.then([&](const Screen& s) { EXPECT_EQ(s.text(5, 1, 14), " 10,000\xBANAME1!"); }).keys({K_ESC});
  run();
}

}  // namespace
}  // namespace qv
