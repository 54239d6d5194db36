// search_test.cpp: seek and soft seek on the index (the type of the value asked for each
// kind of key), locate with its running count, continue, and DATENTX.
#include "browse_commands.h"
#include "control_keys.h"
#include "dbf_table.h"
#include "expression.h"
#include "index_order.h"
#include "program_harness.h"
#include "screen_texts.h"
#include "search_texts.h"
#include "transfer_texts.h"
#include "work_areas.h"

namespace qv::screens {
namespace {

Value text(const std::string& s) { return Value::character(s); }

class SearchTest : public ProgramTest {
 protected:
  // P.DBF: CODE C(6), NAME C(12), QTY N(5), SINCE D.
  //   1 "0030" SMITH 30 01/15/87   2 "0010" JONES 10 05/02/90
  //   3 "0020" BROWN 20 12/31/85   4 "0040" ADAMS 40 (empty)
  void SetUp() override {
    table("P.DBF",
          {{"CODE", 'C', 6, 0, 0},
           {"NAME", 'C', 12, 0, 0},
           {"QTY", 'N', 5, 0, 0},
           {"SINCE", 'D', 8, 0, 0}},
          {{{text("0030"), text("SMITH"), Value::number(30, 5, 0),
             Value::date(Date::from_ymd(1987, 1, 15))}},
           {{text("0010"), text("JONES"), Value::number(10, 5, 0),
             Value::date(Date::from_ymd(1990, 5, 2))}},
           {{text("0020"), text("BROWN"), Value::number(20, 5, 0),
             Value::date(Date::from_ymd(1985, 12, 31))}},
           {{text("0040"), text("ADAMS"), Value::number(40, 5, 0), Value::date(Date())}}});
  }
  // Builds P.NTX on `key`, with the program's own functions (DATENTX).
  void index(const std::string& key) {
    register_command_functions(program());
    program().areas.close_all();
    WorkAreas areas;
    ASSERT_TRUE(areas.use(path("P.DBF"), OpenMode::Exclusive));
    build_index(areas.current(), key, path("P.NTX"), &program().functions);
  }
  // The browse of P.DBF with P.NTX, or without an index.
  Headless& browse_indexed() {
    past_title();
    choose(3);
    edit_mode();
    return h().keys({K_ENTER, K_ENTER});
  }
  static std::string record(const Screen& s) { return s.text(24, 48, 7); }
  static std::string at(int n) {
    std::string r = std::to_string(n);
    return std::string(7 - r.size(), ' ') + r;
  }
};

// The value is asked in the type of the key's values. The rows marked "mended" are the ones
// where the key's text would suggest another type, in which a seek could never match.
TEST_F(SearchTest, ValueIsAskedInTheKeysOwnType) {
  const PlacedText* const kText = &search_texts::kSeekStringPrompt;
  const PlacedText* const kValue = &search_texts::kSeekValuePrompt;
  const std::pair<const char*, const PlacedText*> cases[] = {
      {"NAME", kText},
      {"QTY", kValue},
      {"SINCE", kValue},  // mended: a date key asks for a date
      {"NAME+CODE", kText},
      {"QTY+QTY", kValue},
      {"STR(QTY,6)+NAME", kText},
      {"VAL(CODE)", kValue},
      {"VAL(SUBSTR(CODE,1,4))", kValue},  // mended
      {"val(code)", kValue},  // mended: the key's values are numbers, whatever the case
      {"UPPER(NAME)", kText},
      {"DTOS(SINCE)", kText},
      {"DATENTX(SINCE)", kText},
  };
  for (const auto& [key, prompt] : cases) {
    SCOPED_TRACE(key);
    index(key);
    browse_indexed().keys({K_F2}).then([&](const Screen& s) {
      EXPECT_TRUE(shows(s, search_texts::kSeekIndexedOn));
      EXPECT_EQ(s.text(9, 16, 40).substr(0, std::string(key).size()), key);
      EXPECT_TRUE(shows(s, *prompt));
      EXPECT_TRUE(shows(s, search_texts::kSeekEsc));
      EXPECT_EQ(s.cursor_row(), 12);
      EXPECT_EQ(s.cursor_col(), 16);
      EXPECT_TRUE(s.cursor_visible());
    });
    h().keys({K_ESC}).then([](const Screen& s) { EXPECT_FALSE(s.contains("File indexed")); });
    EXPECT_FALSE(run());
  }
}

TEST_F(SearchTest, SeekFindsAPrefixAndEnablesContinue) {
  index("NAME");
  browse_indexed().then([](const Screen& s) { EXPECT_EQ(record(s), at(4)); });  // ADAMS
  h().keys({K_F2}).type("BR").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(record(s), at(3));
    EXPECT_EQ(s.bells(), 0);
    EXPECT_FALSE(s.cursor_visible());
  });
  // No locate was done: continue takes the next record in index order.
  h().keys({'c'}).then([](const Screen& s) { EXPECT_EQ(record(s), at(2)); });
  EXPECT_FALSE(run());
}

TEST_F(SearchTest, MissAndSoftSeek) {
  index("NAME");
  browse_indexed().keys({K_CTRL_PGDN});  // SMITH, the last in key order
  struct Case {
    int key;
    const char* value;
    bool miss;
    int lands_on;
  };
  const Case cases[] = {
      {K_F2, "C", true, 1},  // between BROWN and JONES
      {K_SH_F2, "C", false, 2},  // the next greater key: JONES
      {K_SH_F2, "ZZZ", true, 2},  // past every key: back where it started
      {K_F2, "ZZZ", true, 2},  // the same with a plain seek
      {K_F2, "", false, 4},  // the empty text matches the first key
  };
  for (const Case& c : cases) {
    h().keys({c.key}).type(c.value).keys({K_ENTER}).then([c](const Screen& s) {
      SCOPED_TRACE(c.value);
      EXPECT_EQ(s.contains("No matching record found <RETURN>"), c.miss);
      if (c.miss) {
        EXPECT_TRUE(shows(s, search_texts::kSeekMiss));
        EXPECT_EQ(s.wait_limit_ms(), std::nullopt);
      }
    });
    if (c.miss) h().keys({K_ENTER});
    h().then([c](const Screen& s) {
      SCOPED_TRACE(c.value);
      EXPECT_FALSE(s.contains("File indexed"));
      EXPECT_EQ(record(s), at(c.lands_on));
    });
  }
  EXPECT_FALSE(run());
}

// Under the browse's filter a seek goes on from a hidden record to the first record shown
// whose key still matches, and says the record is hidden only when no shown one has it.
TEST_F(SearchTest, ASeekUnderAFilterStandsOnTheFirstShownRecordWithTheKey) {
  index("NAME");  // ADAMS 40, BROWN 20, JONES 10, SMITH 30
  struct Case {
    const char* filter;
    int key;
    const char* value;
    bool hidden_notice;
    int lands_on;
  };
  const Case cases[] = {
      {"QTY <> 40", K_F2, "", false, 3},  // ADAMS hidden: BROWN, the next key shown
      {"QTY <> 20", K_F2, "B", true, 4},  // BROWN hidden, JONES has no B: back on ADAMS
      {"QTY <> 20", K_SH_F2, "B", false, 2},  // soft: JONES, the next key shown
      {"QTY < 15", K_F2, "S", true, 2},  // SMITH hidden and the last key: back on JONES
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " / " + c.value);
    browse_indexed().keys({K_F9, ctl::kCtrlY}).type(c.filter).keys({K_ENTER, K_CTRL_PGDN});
    h().keys({K_CTRL_PGUP, c.key}).type(c.value).keys({K_ENTER}).then([c](const Screen& s) {
      EXPECT_EQ(shows(s, kHiddenLines[0]), c.hidden_notice);
    });
    if (c.hidden_notice) h().keys({K_ENTER});
    h().then([c](const Screen& s) { EXPECT_EQ(record(s), at(c.lands_on)); });
    EXPECT_FALSE(run());
  }
}

TEST_F(SearchTest, NumericAndDateKeysSeekTheTypedValue) {
  const std::tuple<const char*, const char*, int> cases[] = {
      {"VAL(SUBSTR(CODE,1,4))", "20", 3},
      {"QTY", "40", 4},
      {"SINCE", "011587", 1},  // typed into the date field: 01/15/87
  };
  for (const auto& [key, value, lands_on] : cases) {
    SCOPED_TRACE(key);
    index(key);
    browse_indexed().keys({K_F2}).type(value).keys({K_ENTER}).then([&](const Screen& s) {
      EXPECT_FALSE(s.contains("No matching"));
      EXPECT_EQ(record(s), at(lands_on));
    });
    EXPECT_FALSE(run());
  }
}

// On a whole-number key a number with a fraction matches no key: the plain seek says so and
// stays, the soft seek stands on the next greater key. Neither rounds to the nearest.
TEST_F(SearchTest, ANumberWithAFractionMatchesNoWholeNumberKey) {
  index("QTY");
  browse_indexed().keys({K_F2}).type("29.7").keys({K_ENTER}).then(
      [](const Screen& s) { EXPECT_TRUE(shows(s, search_texts::kSeekMiss)) << s.dump(); });
  h().keys({K_ENTER}).then([](const Screen& s) { EXPECT_EQ(record(s), at(2)); });
  h().keys({K_SH_F2}).type("29.2").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_FALSE(s.contains("No matching"));
    EXPECT_EQ(record(s), at(1));  // 30
  });
  EXPECT_FALSE(run());
}

// A refused condition says why. F1 in a condition entry (the locate's, the copy's For) shows
// how to write one: the file's
// fields with their types, the operators, examples from the file's fields and the current
// record; every example is then accepted by the entry. The browse's help box stays for F1
// elsewhere.
TEST_F(SearchTest, F1AtAConditionShowsHowToWriteOne) {
  using namespace condition_help;
  const std::vector<std::string> examples = {"CODE = '0030'", "'003' $ CODE", "QTY > 30",
                                             "SINCE >= CTOD('01/15/87')"};
  auto shows_help = [&](const Screen& s) {
    EXPECT_TRUE(shows(s, kConditionTitle, "P.DBF")) << s.dump();
    EXPECT_TRUE(shows(s, kFieldsRow, kFieldsCol, "CODE C(6)"));
    EXPECT_TRUE(shows(s, kFieldsRow, kFieldsCol + kFieldColumns, "NAME C(12)"));
    EXPECT_TRUE(shows(s, kFieldsRow, kFieldsCol + 2 * kFieldColumns, "QTY N(5)"));
    EXPECT_TRUE(shows(s, kFieldsRow + 1, kFieldsCol, "SINCE D"));
    for (const PlacedText& line : kConditionLines) EXPECT_TRUE(shows(s, line));
    for (std::size_t i = 0; i < examples.size(); ++i)
      EXPECT_TRUE(shows(s, kExamplesRow + static_cast<int>(i), kExamplesCol, examples[i]));
    EXPECT_FALSE(s.contains("Calls this help box"));
  };
  browse_indexed();  // no index: on record 1
  // A bare word: refused with the reason and the quoted text to write instead.
  h().keys({K_F3}).type("SMITH").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_TRUE(s.contains(" Invalid entry "));
    EXPECT_TRUE(s.contains("SMITH: no field or variable of this name;")) << s.dump();
    EXPECT_TRUE(s.contains("NAME = 'SMITH'"));
  });
  h().keys({K_ENTER, K_F1}).then(shows_help);
  h().keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, search_texts::kLocateFor));
    EXPECT_FALSE(s.contains("Writing a condition"));
  });
  for (const std::string& example : examples)
    h().type(example)
        .keys({K_ENTER})
        .then([&example](const Screen& s) {
          EXPECT_FALSE(s.contains("Invalid entry")) << example << "\n" << s.dump();
        })
        .keys({K_F3});
  h().keys({K_ESC, K_F4, K_ENTER}).type("OUT").keys({K_ENTER, 'F', K_F1}).then(shows_help);
  h().keys({K_ENTER, K_ESC, K_F1}).then([](const Screen& s) {
    EXPECT_TRUE(s.contains("Calls this help box"));
  });
  EXPECT_FALSE(run());
}

TEST_F(SearchTest, LongKeyIsShownCutAndEscLeavesEverything) {
  const std::string key = "UPPER(NAME)+UPPER(CODE)+STR(QTY,5)+DTOS(SINCE)";
  index(key);
  browse_indexed().keys({K_DOWN}).keys({K_F2}).then([&](const Screen& s) {
    EXPECT_EQ(s.text(9, 16, 40), key.substr(0, 40));
    EXPECT_EQ(s.text(9, 56, 4), "    ");
  });
  h().type("SMITH").keys({K_ESC}).then([](const Screen& s) {
    EXPECT_EQ(record(s), at(3));  // the second in key order, as before
    EXPECT_EQ(s.bells(), 0);
  });
  h().keys({'C'}).then([](const Screen& s) { EXPECT_EQ(record(s), at(3)); });  // no search yet
  EXPECT_FALSE(run());
}

TEST_F(SearchTest, LocateCountsAndContinueGoesOnFromTheCurrentRecord) {
  browse_entry(3).keys({K_DOWN, K_DOWN, K_F3}).then([](const Screen& s) {
    EXPECT_EQ(s.ch(7, 5), 201);
    EXPECT_EQ(s.ch(19, 70), 188);
    EXPECT_TRUE(shows(s, search_texts::kLocateFor));
    EXPECT_EQ(s.cursor_row(), 10);
    EXPECT_EQ(s.cursor_col(), 12);
  });
  // The scan starts at the first record, whatever is current.
  h().type("QTY > 15").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(record(s), at(1));
    EXPECT_FALSE(s.contains("Locate for"));
  });
  h().keys({'C'}).then([](const Screen& s) { EXPECT_EQ(record(s), at(3)); });
  h().keys({'c'}).then([](const Screen& s) { EXPECT_EQ(record(s), at(4)); });
  // After the last match: back where C was pressed, silently.
  h().keys({'c'}).then([](const Screen& s) {
    EXPECT_EQ(record(s), at(4));
    EXPECT_EQ(s.bells(), 0);
  });
  EXPECT_FALSE(run());
}

TEST_F(SearchTest, LocateThatFindsNothingShowsTheCountOfRecordsSearched) {
  browse_entry(3).keys({K_DOWN, K_F3}).type("NAME = 'NOBODY'").keys({K_ENTER});
  h().then([](const Screen& s) {
    EXPECT_TRUE(shows(s, search_texts::kSearched, "      4"));
    EXPECT_TRUE(shows(s, search_texts::kLocateMiss));
    EXPECT_EQ(s.bells(), 1);
    EXPECT_EQ(s.wait_limit_ms(), std::nullopt);
  });
  h().keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(record(s), at(2));
    EXPECT_FALSE(s.contains("RECORDS SEARCHED"));
  });
  h().keys({'C'}).then([](const Screen& s) { EXPECT_EQ(record(s), at(2)); });  // no success
  EXPECT_FALSE(run());
}

TEST_F(SearchTest, LocateFollowsTheIndexOrder) {
  index("NAME");
  browse_indexed().keys({K_F3}).type("QTY > 15").keys({K_ENTER});
  h().then([](const Screen& s) { EXPECT_EQ(record(s), at(4)); });  // ADAMS leads
  h().keys({'C'}).then([](const Screen& s) { EXPECT_EQ(record(s), at(3)); });  // BROWN
  h().keys({'C'}).then([](const Screen& s) { EXPECT_EQ(record(s), at(1)); });  // SMITH
  EXPECT_FALSE(run());
}

// C after a seek goes on with the condition of the area's last locate.
TEST_F(SearchTest, ContinueAfterASeekUsesTheLastLocatesCondition) {
  index("NAME");
  browse_indexed().keys({K_F3}).type("QTY > 15").keys({K_ENTER});
  h().keys({K_F2}).type("JONES").keys({K_ENTER}).then(
      [](const Screen& s) { EXPECT_EQ(record(s), at(2)); });
  h().keys({'C'}).then([](const Screen& s) { EXPECT_EQ(record(s), at(1)); });  // SMITH, 30
  EXPECT_FALSE(run());
}

TEST_F(SearchTest, RefusedConditionsAskAgainAndEscLeaves) {
  browse_entry(3).keys({K_F3});
  for (const char* bad : {"NAME = \"O'BRIEN\"", "NAME = 5", "NOSUCH"}) {
    h().type(bad).keys({K_ENTER}).then([bad](const Screen& s) {
      SCOPED_TRACE(bad);
      EXPECT_TRUE(shows(s, transfer_texts::kBadConditionLines[0]));
    });
    h().keys({K_ENTER}).then([](const Screen& s) {
      EXPECT_EQ(s.text(9, 16, 10), "Locate for");
      EXPECT_EQ(s.text(10, 12, 10), "          ");
    });
  }
  h().keys({K_ESC}).then([](const Screen& s) {
    EXPECT_FALSE(s.contains("Locate for"));
    EXPECT_EQ(record(s), at(1));
  });
  EXPECT_FALSE(run());
}

// A code page 1252 table: the text typed for a seek and for a locate is taken in the table's
// code page (ü, 0x81 of 437, is 0xFC there) and finds the table's letters.
TEST_F(ProgramTest, SeekAndLocateTextGoesToTheTablesCodePage) {
  DbfTable::create(path("W.DBF"), {{"NAME", 'C', 10, 0, 0}}, 0x03);
  {
    WorkAreas areas;
    ASSERT_TRUE(areas.use(path("W.DBF"), OpenMode::Exclusive));
    for (const char* name : {"\xC4rger", "M\xFCller", "Zoe"}) {
      ASSERT_TRUE(areas.append_blank());
      areas.current().replace("NAME", Value::character(name));
    }
    build_index(areas.current(), "NAME", path("W.NTX"), nullptr);
  }
  past_title();
  choose(3);
  edit_mode();
  // In key order Müller, Zoe, Ärger; the seek starts from the last.
  h().keys({K_ENTER, K_ENTER, K_CTRL_PGDN})
      .keys({K_F2})
      .type("M\x81")
      .keys({K_ENTER})
      .then([](const Screen& s) {
        EXPECT_EQ(s.text(24, 48, 7), "      2");
        EXPECT_EQ(s.bells(), 0);
      });
  // A box-drawing character has no place in code page 1252: the entry refuses it.
  h().keys({K_F2}).type("\xC4").then([](const Screen& s) {
    EXPECT_EQ(s.bells(), 1);
    EXPECT_EQ(s.cursor_col(), search_texts::kSeekEntry.col);  // nothing typed
  });
  h().keys({K_ESC, K_F3}).type("'\x8E' $ NAME").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(24, 48, 7), "      1");  // \x8E is \xC4 in the table: Ärger
  });
  EXPECT_FALSE(run());
}

// A code page 866 table: Cyrillic typed for a seek and for a locate is taken as its bytes
// of 866 and finds the table's text; a letter 866 lacks (€) is refused with the bell.
TEST_F(ProgramTest, CyrillicSeekAndLocateInACp866Table) {
  DbfTable::create(path("R.DBF"), {{"CITY", 'C', 10, 0, 0}}, 0x26);
  {
    WorkAreas areas;
    ASSERT_TRUE(areas.use(path("R.DBF"), OpenMode::Exclusive));
    for (const char* city : {"\x8C\xAE\xE1\xAA\xA2\xA0", "\x8A\xA8\xA5\xA2"}) {  // Москва Киев
      ASSERT_TRUE(areas.append_blank());
      areas.current().replace("CITY", Value::character(city));
    }
    build_index(areas.current(), "CITY", path("R.NTX"), nullptr);
  }
  past_title();
  choose(3);
  edit_mode();
  // In key order Киев (2), Москва (1).
  h().keys({K_ENTER, K_ENTER, K_F2, K_LETTER + 0x41C, K_LETTER + 0x20AC, K_ENTER})
      .then([](const Screen& s) {
        EXPECT_EQ(s.text(24, 48, 7), "      1");  // Москва
        EXPECT_EQ(s.bells(), 1);  // the euro sign, refused
        EXPECT_EQ(s.utf8(5, 1, 6), "Киев  ");
      });
  h().keys({K_F3})
      .type("'")
      .keys({K_LETTER + 0x438, K_LETTER + 0x435})
      .type("' $ CITY")
      .keys({K_ENTER})
      .then([](const Screen& s) { EXPECT_EQ(s.text(24, 48, 7), "      2"); });  // Киев
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, LocateOnAnEmptyFileDrawsNoCount) {
  table("E.DBF", {{"NAME", 'C', 8, 0, 0}}, {});
  browse_entry(3).keys({K_F3}).type("NAME = 'X'").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, search_texts::kSearched, "       "));
    EXPECT_TRUE(s.contains("NO MATCHING RECORD FOUND"));
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, EscStopsALocateOverABigTable) {
  names_table("A.DBF", 3000);
  browse_entry(3).keys({K_DOWN, K_F3}).type("QTY < 0").keys({K_ENTER, K_ESC});
  h().then([](const Screen& s) {
    EXPECT_FALSE(s.contains("NO MATCHING"));
    EXPECT_FALSE(s.contains("Locate for"));
    EXPECT_EQ(s.text(24, 48, 7), "      2");
  });
  EXPECT_FALSE(run());
}

TEST_F(ProgramTest, DatentxIsYearMonthDayAndBlanksForTheEmptyDate) {
  Program& p = program();
  register_command_functions(p);
  const std::pair<Date, const char*> cases[] = {{Date::from_ymd(1987, 1, 15), "870115"},
                                                {Date(), "      "}};
  for (const auto& [d, want] : cases) {
    p.S.named["D"] = Value::date(d);
    EXPECT_EQ(Expression::compile("DATENTX(D)", p.data, &p.scope, &p.functions).evaluate().text(),
              want);
  }
}

}  // namespace
}  // namespace qv::screens
