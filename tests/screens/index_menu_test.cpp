// index_menu_test.cpp: items 4 to 6 of the file menu: another index in use, the index set
// off, a new index built from a typed name and key; the free list as names move; the
// refusals of the build (blank name, bad key, a file open in another area or station) and
// a build that fails, with the index in use kept.
#include <fstream>
#include <iterator>

#include "files_script.h"
#include "files_texts.h"
#include "screen_texts.h"
#include "table_check.h"

namespace qv::screens {
namespace {

std::string bytes_of(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class IndexMenuTest : public FilesTest {
 protected:
  // A.DBF: DELTA 1, ALPHA 4, CHARLIE 2, BRAVO 3, with BYNAME.NTX and BYQTY.NTX over it and
  // OTHER.NTX over B.DBF.
  void SetUp() override {
    table("A.DBF", {{"NAME", 'C', 10, 0, 0}, {"QTY", 'N', 3, 0, 0}},
          {{{Value::character("DELTA"), Value::number(1, 3, 0)}},
           {{Value::character("ALPHA"), Value::number(4, 3, 0)}},
           {{Value::character("CHARLIE"), Value::number(2, 3, 0)}},
           {{Value::character("BRAVO"), Value::number(3, 3, 0)}}});
    names_table("B.DBF", 3);
    index_file("A.DBF", "NAME", "BYNAME.NTX");
    index_file("A.DBF", "QTY", "BYQTY.NTX");
    index_file("B.DBF", "NAME", "OTHER.NTX");
  }
  // A.DBF picked with the index entry `n` of the list.
  Headless& open_indexed(int n) {
    past_title();
    choose(3);
    edit_mode();
    h().keys({K_ENTER});
    return pick(n);
  }
  // The row of the browse that shows `name`, or -1.
  static int row_of(const Screen& s, const std::string& name) {
    for (int r = 5; r <= 21; ++r)
      if (s.text(r, 1, static_cast<int>(name.size())) == name) return r;
    return -1;
  }
  std::vector<std::string> free_list() {
    std::vector<std::string> out;
    for (int i = 1; i <= S().INDEXES.size(); ++i)
      out.push_back(S().INDEXES[i].is_character() ? S().INDEXES[i].text() : "");
    return out;
  }
  using Names = std::vector<std::string>;
};

TEST_F(IndexMenuTest, ChangeIndexTakesTheNameFromTheListAndStaysOnTheRecord) {
  open_first(1).keys({K_DOWN, K_DOWN});  // CHARLIE, record 3
  file_menu(4).then([](const Screen& s) {
    EXPECT_EQ(s.ch(4, 40), 201);
    EXPECT_EQ(s.ch(21, 59), 188);
    EXPECT_TRUE(shows(s, files_texts::kIndexTitle));
    EXPECT_EQ(s.ch(7, 43), 201);
    EXPECT_EQ(s.ch(19, 56), 188);
    EXPECT_EQ(s.text(8, 44, 12), "BYNAME.NTX  ");
    EXPECT_EQ(s.text(9, 44, 12), "BYQTY.NTX   ");
    EXPECT_EQ(s.text(10, 44, 12), "OTHER.NTX   ");
  });
  pick(2).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kIndexedOn, "QTY "));
    EXPECT_EQ(s.text(24, 48, 7), "      3");
    const int r = row_of(s, "CHARLIE");
    ASSERT_GT(r, 4);
    EXPECT_EQ(s.text(r + 1, 1, 5), "BRAVO");  // QTY order: DELTA, CHARLIE, BRAVO, ALPHA
    EXPECT_EQ(S().index_pick(1), "BYQTY.NTX");
    EXPECT_EQ(free_list()[0], "BYNAME.NTX");
    EXPECT_EQ(free_list()[1], "OTHER.NTX");
    EXPECT_EQ(free_list()[2], "");  // an empty element joined the end
  });
  // With BYQTY.NTX in use, BYQTY.NTX takes the chosen name's place. (OTHER.NTX is B.DBF's
  // index: on A.DBF its entries are not A's records, which the engine reports.)
  file_menu(4);
  pick(1).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kIndexedOn, "NAME "));
    EXPECT_EQ(s.text(24, 48, 7), "      3");
    EXPECT_EQ(S().index_pick(1), "BYNAME.NTX");
    EXPECT_EQ(free_list()[0], "BYQTY.NTX");
    EXPECT_EQ(free_list()[1], "OTHER.NTX");
  });
  // Esc in the list changes nothing.
  std::string before;
  h().then([&](const Screen& s) { before = s.dump(); });
  file_menu(4).keys({K_ESC}).then([&](const Screen& s) {
    EXPECT_EQ(s.dump(), before);
    EXPECT_EQ(S().index_pick(1), "BYNAME.NTX");
  });
  EXPECT_FALSE(run());
}

// The file menu offers every free index name, whichever table it was built for: one that
// cannot order the current file is refused with a box saying why and the list comes again.
TEST_F(IndexMenuTest, ChangeIndexRefusesAnIndexThatCannotOrderTheFile) {
  names_table("C.DBF", 9);
  index_file("C.DBF", "NAME", "BIG.NTX");  // entries for records 5..9, which A.DBF lacks
  open_first(1);
  file_menu(4).then([](const Screen& s) { EXPECT_EQ(s.text(8, 44, 12), "BIG.NTX     "); });
  pick(1).then([&](const Screen& s) {
    EXPECT_EQ(s.bells(), 1);
    EXPECT_TRUE(s.contains("BIG.NTX cannot order A.DBF:")) << s.dump();
    EXPECT_FALSE(S().has_index(1));
  });
  h().keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_FALSE(s.contains("cannot order"));
    EXPECT_TRUE(shows(s, files_texts::kIndexTitle));  // the list again
  });
  pick(2).then([&](const Screen& s) {  // BYNAME.NTX fits
    EXPECT_TRUE(shows(s, kIndexedOn, "NAME "));
    EXPECT_EQ(S().index_pick(1), "BYNAME.NTX");
  });
  EXPECT_FALSE(run());
}

TEST_F(IndexMenuTest, SetIndexOffReturnsTheNameSortedAndKeepsTheRecord) {
  open_indexed(2).keys({K_DOWN});  // BYQTY.NTX: DELTA, CHARLIE
  h().then([](const Screen& s) { EXPECT_EQ(s.text(24, 48, 7), "      3"); });
  file_menu(5).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kNoActiveIndex, "  "));
    EXPECT_EQ(s.text(24, 48, 7), "      3");
    const int r = row_of(s, "CHARLIE");
    ASSERT_GT(r, 5);
    EXPECT_EQ(s.text(r - 1, 1, 5), "ALPHA");  // natural order: DELTA, ALPHA, CHARLIE
    EXPECT_FALSE(S().has_index(1));
    EXPECT_EQ(free_list()[0], "BYNAME.NTX");
    EXPECT_EQ(free_list()[1], "BYQTY.NTX");
    EXPECT_EQ(free_list()[2], "OTHER.NTX");
    EXPECT_EQ(index_order(program().area()), nullptr);
  });
  // Again, with no index: nothing at all happens, not even a bell.
  std::string before;
  int bells = 0;
  h().then([&](const Screen& s) {
    before = s.dump();
    bells = s.bells();
  });
  file_menu(5).then([&](const Screen& s) {
    EXPECT_EQ(s.dump(), before);
    EXPECT_EQ(s.bells(), bells);
    EXPECT_EQ(free_list()[3], "");
  });
  EXPECT_FALSE(run());
}

// F1 at the key entry: how to write an index key, with examples from the file's fields, one
// of which then builds the index.
TEST_F(IndexMenuTest, F1AtTheKeyShowsHowToWriteOne) {
  using namespace condition_help;
  open_indexed(1);
  file_menu(6).type("NEWIDX").keys({K_ENTER, K_F1}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, kKeyTitle, "A.DBF")) << s.dump();
    EXPECT_TRUE(shows(s, kFieldsRow, kFieldsCol, "NAME C(10)"));
    EXPECT_TRUE(shows(s, kFieldsRow, kFieldsCol + kFieldColumns, "QTY N(3)"));
    for (const PlacedText& line : kKeyLines) EXPECT_TRUE(shows(s, line));
    EXPECT_TRUE(shows(s, kExamplesRow, kExamplesCol, "NAME "));
    EXPECT_TRUE(shows(s, kExamplesRow + 1, kExamplesCol, "UPPER(NAME)"));
    EXPECT_TRUE(shows(s, kExamplesRow + 2, kExamplesCol, "STR(QTY, 3) + NAME"));
  });
  h().keys({K_ENTER}).then(
      [](const Screen& s) { EXPECT_TRUE(shows(s, files_texts::kKeyQuestion)); });
  h().type("STR(QTY, 3) + NAME").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, files_texts::kIndexingDone)) << s.dump();
  });
  EXPECT_FALSE(run());
}

TEST_F(IndexMenuTest, CreateIndexAsksNameOverwriteAndKeyThenBuildsOverEveryRecord) {
  open_indexed(1).keys({K_DOWN});
  int bells = 0;
  file_menu(6).then([&](const Screen& s) {
    EXPECT_EQ(s.ch(3, 10), 201);
    EXPECT_EQ(s.ch(20, 60), 188);
    EXPECT_TRUE(shows(s, files_texts::kNameQuestion));
    EXPECT_EQ(s.text(5, 23, 8), "        ");
    EXPECT_TRUE(s.attr_run(5, 23, 8, enhanced_of("gr++/n,w+/r+")));
    EXPECT_TRUE(shows(s, files_texts::kNoExtension));
    EXPECT_TRUE(s.cursor_visible());
    bells = s.bells();
  });
  // A name that exists: the overwrite question; "No " asks for a name again.
  h().type("byqty").keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_EQ(s.bells(), bells + 1);
    EXPECT_EQ(s.text(8, 11, 38), "byqty.ntx already exists.  Overwrite? ");
    EXPECT_TRUE(shows(s, files_texts::kOverwriteYes));
    EXPECT_TRUE(shows(s, files_texts::kOverwriteNo));
  });
  h().keys({K_RIGHT, K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(5, 23, 8), "        ");
    EXPECT_EQ(s.text(8, 11, 49), std::string(49, ' '));
  });
  // A full stop cannot be confirmed.
  h().type("NEW.X").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.cursor_row(), 5);
    EXPECT_EQ(s.text(9, 11, 5), "     ");
  });
  h().keys({K_HOME, kCtrlY}).type("NEWIDX").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, files_texts::kKeyQuestion));
    EXPECT_TRUE(shows(s, files_texts::kIndexOn));
    EXPECT_EQ(s.text(10, 22, 30), std::string(30, ' '));
    EXPECT_EQ(s.ch(10, 52), ' ');  // a window of 30 over the 250
  });
  const std::string key = "UPPER(NAME)+UPPER(NAME)+UPPER(NAME)+UPPER(NAME)+STR(QTY)";
  h().type(key).keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, files_texts::kIndexing, "A.DBF on     "));
    EXPECT_EQ(s.text(14, 11, 49), key.substr(0, 48) + " ");
    EXPECT_TRUE(shows(s, files_texts::kIndexingTo, "NEWIDX.ntx "));
    EXPECT_TRUE(shows(s, files_texts::kIndexingDone));
    EXPECT_EQ(s.wait_limit_ms(), 10000);
    EXPECT_EQ(s.bells(), bells + 2);
    EXPECT_EQ(S().index_pick(1), "NEWIDX.ntx");
    // The index given up is back in the list, sorted.
    EXPECT_EQ(free_list()[0], "BYNAME.NTX");
    EXPECT_EQ(free_list()[1], "BYQTY.NTX");
    EXPECT_EQ(free_list()[2], "OTHER.NTX");
    EXPECT_EQ(free_list()[3], "");
  });
  h().keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_EQ(s.text(23, 20, 42), "INDEXED ON: " + key.substr(0, 30));
    EXPECT_EQ(s.text(24, 48, 7), "      2");  // ALPHA leads the new order
    EXPECT_EQ(s.text(5, 1, 5), "ALPHA");
    EXPECT_EQ(s.text(6, 1, 5), "BRAVO");
    EXPECT_EQ(check_index(program().area().table(), path("NEWIDX.ntx")), "");
  });
  EXPECT_FALSE(run());
}

TEST_F(IndexMenuTest, AGivenUpNameEntersAFullListAtTheHeadAndTheLastNameDropsOff) {
  open_indexed(1).then([&](const Screen&) {
    S().INDEXES = ValueArray(2);  // a list with no empty element left
    S().INDEXES[1] = Value::character("BYQTY.NTX");
    S().INDEXES[2] = Value::character("OTHER.NTX");
  });
  file_menu(6).type("NEWX").keys({K_ENTER}).type("QTY").keys({K_ENTER, K_ENTER});
  h().then([&](const Screen&) {
    EXPECT_EQ(S().index_pick(1), "NEWX.ntx");
    EXPECT_EQ(free_list(), (Names{"BYNAME.NTX", "BYQTY.NTX"}));
  });
  EXPECT_FALSE(run());
}

TEST_F(IndexMenuTest, EscInTheNameOrTheKeyEndsWithNothingBuilt) {
  open_indexed(1);
  std::string before;
  h().then([&](const Screen& s) { before = s.dump(); });
  file_menu(6).keys({K_ESC}).then([&](const Screen& s) {
    EXPECT_EQ(s.dump(), before);
    EXPECT_EQ(S().index_pick(1), "BYNAME.NTX");
  });
  file_menu(6).type("NEWX").keys({K_ENTER}).type("QTY").keys({K_ESC}).then([&](const Screen& s) {
    EXPECT_EQ(s.dump(), before);
    EXPECT_FALSE(std::filesystem::exists(path("NEWX.ntx")));
    EXPECT_EQ(S().index_pick(1), "BYNAME.NTX");
    ASSERT_NE(index_order(program().area()), nullptr);
    EXPECT_EQ(index_order(program().area())->expression(), "NAME");
  });
  EXPECT_FALSE(run());
}

TEST_F(IndexMenuTest, ABlankNameOrAKeyThatCannotBeAnIndexKeyIsRefusedInTheBox) {
  open_indexed(1);
  file_menu(6).keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(7, 11, 28), "The index file needs a name.");
    EXPECT_EQ(s.cursor_row(), 5);
  });
  h().type("NEWX").keys({K_ENTER}).then(
      [](const Screen& s) { EXPECT_EQ(s.text(7, 11, 28), std::string(28, ' ')); });
  struct Refused {
    const char* key;
    const char* message;
  };
  const Refused refused[] = {
      {"", "The index needs a key."},
      {"NAME+", "The key is not an expression of this file."},
      {"NOSUCH", "The key is not an expression of this file."},
      {"QTY > 2", "The key must give text, a number or a date."},
  };
  for (const Refused& r : refused)
    h().keys({K_HOME, kCtrlY}).type(r.key).keys({K_ENTER}).then([r](const Screen& s) {
      EXPECT_EQ(s.text(11, 11, 49), (r.message + std::string(49, ' ')).substr(0, 49)) << r.key;
      EXPECT_EQ(s.cursor_row(), 10) << r.key;
      EXPECT_EQ(s.text(13, 11, 8), "        ") << r.key;
    });
  h().keys({K_ESC}).then([&](const Screen&) {
    EXPECT_FALSE(std::filesystem::exists(path("NEWX.ntx")));
    EXPECT_EQ(S().index_pick(1), "BYNAME.NTX");
  });
  // A key of the right type is taken, and its refusal line cleared.
  file_menu(6).type("NEWX").keys({K_ENTER}).type("NAME+").keys({K_ENTER});
  h().keys({K_HOME, kCtrlY}).type("NAME").keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_EQ(s.text(11, 11, 10), "          ");
    EXPECT_EQ(s.text(17, 11, 18), "Indexing complete.");
  });
  EXPECT_FALSE(run());
}

TEST_F(IndexMenuTest, AnIndexOpenAtAnotherStationOrInAnotherAreaIsNotReplaced) {
  WorkAreas station;  // another station using BYQTY.NTX on A.DBF
  ASSERT_TRUE(station.use(path("A.DBF"), OpenMode::Shared));
  open_index(station.current(), path("BYQTY.NTX"));
  const std::string byqty = bytes_of(path("BYQTY.NTX"));
  const std::string other = bytes_of(path("OTHER.NTX"));
  past_title();
  choose(3);
  choose(3);
  edit_mode();
  h().keys({K_ENTER});
  pick(1);  // A.DBF on BYNAME.NTX
  h().keys({K_ENTER});
  pick(2);  // B.DBF on OTHER.NTX (the list lost BYNAME.NTX)
  file_menu(6).type("BYQTY").keys({K_ENTER, K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(7, 11, 28), "BYQTY.ntx is open elsewhere.");
    EXPECT_EQ(s.text(8, 11, 49), std::string(49, ' '));
    EXPECT_EQ(s.cursor_row(), 5);
  });
  h().keys({K_HOME, kCtrlY}).type("OTHER").keys({K_ENTER, K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(7, 11, 28), "OTHER.ntx is open elsewhere.");
  });
  h().keys({K_ESC}).then([&](const Screen&) {
    EXPECT_EQ(bytes_of(path("BYQTY.NTX")), byqty);
    EXPECT_EQ(bytes_of(path("OTHER.NTX")), other);
    EXPECT_EQ(S().index_pick(1), "BYNAME.NTX");
    ASSERT_NE(index_order(program().area()), nullptr);
    EXPECT_EQ(index_order(program().area())->expression(), "NAME");
  });
  // The file's own index may be built again: no copy of its name joins the list.
  file_menu(6).type("BYNAME").keys({K_ENTER, K_ENTER}).type("QTY").keys({K_ENTER, K_ENTER});
  h().then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kIndexedOn, "QTY "));
    EXPECT_EQ(S().index_pick(1), "BYNAME.ntx");
    for (const std::string& name : free_list()) EXPECT_NE(name, "BYNAME.NTX");
    EXPECT_EQ(check_index(program().area().table(), path("BYNAME.NTX")), "");
  });
  EXPECT_FALSE(run());
}

TEST_F(IndexMenuTest, ABuildThatFailsKeepsTheIndexInUse) {
  WorkAreas station;  // another station holds a record lock: no file lock for the build
  ASSERT_TRUE(station.use(path("A.DBF"), OpenMode::Shared));
  station.current().go_to(2);
  ASSERT_TRUE(station.current().lock_record());
  open_indexed(1).keys({K_DOWN});
  file_menu(6).type("NEWX").keys({K_ENTER}).type("QTY").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(0, 0, 5), "Proc ");
    EXPECT_TRUE(s.contains("in use")) << s.dump();
  });
  h().keys({K_ENTER}).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kIndexedOn, "NAME "));
    EXPECT_EQ(S().index_pick(1), "BYNAME.NTX");
    ASSERT_NE(index_order(program().area()), nullptr);
    EXPECT_EQ(index_order(program().area())->expression(), "NAME");
    EXPECT_EQ(program().area().recno(), 4u);  // BRAVO, the record before the build
    EXPECT_FALSE(std::filesystem::exists(path("NEWX.ntx")));
  });
  EXPECT_FALSE(run());
}

}  // namespace
}  // namespace qv::screens
