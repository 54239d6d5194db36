// rearrange_test.cpp: F5, the choice of the fields shown and the rearranged browse: the
// panels and where chosen names go, the browse over them, Esc back to the full browse (the
// session goes on), a full column list and panel, and W or F8 inside the rearranged view.
#include "files_script.h"
#include "files_texts.h"
#include "session_texts.h"

namespace qv::screens {
namespace {

class RearrangeTest : public FilesTest {
 protected:
  void SetUp() override {
    table("A.DBF", {{"NAME", 'C', 10, 0, 0}, {"CITY", 'C', 10, 0, 0}, {"ZIP", 'C', 5, 0, 0}},
          {{{Value::character("ADAMS"), Value::character("BOSTON"), Value::character("02101")}},
           {{Value::character("BAKER"), Value::character("DENVER"), Value::character("80201")}}});
  }
};

TEST_F(RearrangeTest, ChosenNamesGoToTheirPlacesAndBecomeTheColumnsInThatOrder) {
  open_first(1);
  h().keys({K_F5}).then([](const Screen& s) {
    for (auto [r, c] : {std::pair{1, 1}, {21, 38}, {1, 40}, {21, 79}}) EXPECT_EQ(s.ch(r, c), 219);
    EXPECT_EQ(s.ch(2, 2), ' ');  // drawn without blanking, on a cleared screen
    EXPECT_TRUE(shows(s, files_texts::kChooseTitle));
    EXPECT_TRUE(shows(s, files_texts::kChooseDone));
    EXPECT_TRUE(shows(s, files_texts::kChosenTitle));
    EXPECT_EQ(s.attr(2, 9), standard_of("gr+/b"));
    EXPECT_EQ(s.text(5, 13, 14), "DONE          ");
    EXPECT_EQ(s.text(6, 13, 4), "NAME");
    EXPECT_EQ(s.text(7, 13, 4), "CITY");
    EXPECT_EQ(s.text(8, 13, 4), "ZIP ");
    EXPECT_EQ(s.text(9, 13, 4), "    ");
    EXPECT_EQ(s.text(23, 1, 5), "     ");
  });
  pick(3).then([](const Screen& s) { EXPECT_EQ(s.text(5, 55, 4), "CITY"); });
  pick(2).then([](const Screen& s) { EXPECT_EQ(s.text(5, 68, 4), "NAME"); });
  pick(4).then([](const Screen& s) { EXPECT_EQ(s.text(5, 42, 3), "ZIP"); });
  // The same name again: shown twice, two columns.
  pick(3).then([](const Screen& s) { EXPECT_EQ(s.text(6, 55, 4), "CITY"); });
  pick(1).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, files_texts::kViewKeys));
    EXPECT_EQ(s.attr(1, 1), standard_of("gr+/b"));
    EXPECT_EQ(s.text(3, 1, 4), "CITY");
    EXPECT_EQ(s.text(3, 12, 4), "NAME");
    EXPECT_EQ(s.text(3, 23, 5), "ZIP  ");
    EXPECT_EQ(s.text(3, 29, 4), "CITY");
    EXPECT_EQ(s.text(5, 1, 6), "BOSTON");
    EXPECT_TRUE(shows(s, kBrowseFile, "A.DBF"));
    EXPECT_TRUE(shows(s, kNoActiveIndex));
    EXPECT_TRUE(shows(s, kBrowseHelpKey));
    EXPECT_TRUE(shows(s, kBrowseRecord, "      1"));
    EXPECT_EQ(S().CURRENTVIE, 2);
    EXPECT_EQ(S().CURRENTPRO, "REARRANGE");
  });
  // Enter edits the field of the chosen column; F5 does nothing here.
  h().keys({K_RIGHT, K_ENTER, kCtrlY}).type("ALLEN").keys({K_ENTER});
  std::string view;
  h().then([&](const Screen& s) {
    EXPECT_EQ(s.text(5, 12, 5), "ALLEN");
    EXPECT_EQ(program().area().field("NAME").text(), "ALLEN     ");
    view = s.dump();
  });
  h().keys({K_F5}).then([&](const Screen& s) { EXPECT_EQ(s.dump(), view); });
  // Esc: the full browse with every field, and the session goes on.
  h().keys({K_ESC}).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, session_texts::kBrowseKeys));
    EXPECT_EQ(s.text(3, 1, 4), "NAME");
    EXPECT_EQ(s.text(3, 12, 4), "CITY");
    EXPECT_EQ(s.text(5, 1, 5), "ALLEN");
    EXPECT_EQ(S().CURRENTVIE, 1);
    EXPECT_EQ(S().CURRENTPRO, "EDITFILE");
    EXPECT_FALSE(S().NEWFIELDS.has_value());
    EXPECT_FALSE(S().LEAVE);
  });
  h().keys({'W', K_ESC}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, kBrowseFile, "A.DBF"));  // still in the session
  });
  EXPECT_FALSE(run());
}

TEST_F(RearrangeTest, EscOrDoneBeforeAnyNameRunsNoBrowse) {
  open_first(1);
  std::string before;
  h().then([&](const Screen& s) { before = s.dump(); });
  for (int key : {K_ESC, K_ENTER})
    h().keys({K_F5, key}).then([&, key](const Screen& s) {
      EXPECT_EQ(s.dump(), before) << key;
      EXPECT_EQ(S().CURRENTVIE, 1);
      EXPECT_EQ(S().CURRENTPRO, "EDITFILE");
      EXPECT_FALSE(S().LEAVE);
    });
  EXPECT_FALSE(run());
}

TEST_F(RearrangeTest, TheWholeIndexKeyShowsInTheRearrangedView) {
  const std::string key = "UPPER(NAME)+UPPER(CITY)+UPPER(ZIP)";
  index_file("A.DBF", key, "LONG.NTX");
  past_title();
  choose(3);
  edit_mode();
  h().keys({K_ENTER, K_ENTER, K_F5});
  pick(2);
  pick(1).then([&](const Screen& s) { EXPECT_EQ(s.text(23, 20, 12 + 34), "INDEXED ON: " + key); });
  EXPECT_FALSE(run());
}

TEST_F(FilesTest, NamesStopWhenTheColumnListIsFullAndThePanelSaysSo) {
  table("TWO.DBF", {{"A", 'C', 1, 0, 0}, {"B", 'C', 1, 0, 0}}, {});
  open_first(1).keys({K_F5});
  int bells = 0;
  for (int i = 0; i < 3; ++i) pick(2);
  h().then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, files_texts::kNoMoreRoom));
    bells = s.bells();
  });
  pick(3).then([&](const Screen& s) {
    EXPECT_EQ(s.bells(), bells + 1);
    EXPECT_EQ(s.text(6, 55, 1), " ");  // the fourth name is not taken
  });
  pick(1).then([](const Screen& s) {
    EXPECT_EQ(s.text(3, 1, 1), "A");
    EXPECT_EQ(s.text(3, 3, 1), "A");
    EXPECT_EQ(s.text(3, 5, 1), "A");
    EXPECT_EQ(s.text(3, 7, 1), " ");
  });
  EXPECT_FALSE(run());
}

TEST_F(FilesTest, NamesStopWhenThePanelIsFull) {
  std::vector<FieldInfo> fields;
  for (int i = 1; i <= 50; ++i) fields.push_back({"F" + std::to_string(100 + i), 'C', 1, 0, 0});
  table("MANY.DBF", fields, {});
  open_first(1).keys({K_F5});
  for (int i = 0; i < 46; ++i) pick(2);
  h().then([&](const Screen& s) {
    EXPECT_EQ(s.text(19, 42, 4), "F101");  // the 45th name, last of row 19
    EXPECT_EQ(s.text(19, 55, 4), "F101");
    // The 46th name would stand at row 20, column 55, over the message.
    EXPECT_TRUE(shows(s, files_texts::kNoMoreRoom));
    EXPECT_EQ(s.ch(21, 42), 219);  // the panel's frame is whole
  });
  EXPECT_FALSE(run());
}

TEST_F(RearrangeTest, WOrF8InTheRearrangedViewSetsUpTheFullBrowseOfTheNewFile) {
  names_table("B.DBF", 4);
  open_first(2).keys({K_F5});
  pick(3);
  pick(1).then([](const Screen& s) { EXPECT_EQ(s.text(3, 1, 4), "CITY"); });
  h().keys({'W', K_ENTER}).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kBrowseFile, "B.DBF"));
    EXPECT_EQ(s.text(1, 43, 23), "<ESC> Ends edit session");
    EXPECT_EQ(s.text(3, 1, 4), "NAME");
    EXPECT_EQ(s.text(3, 14, 3), "QTY");
    EXPECT_EQ(program().CURRENTFIL(), 2);
    EXPECT_EQ(S().CURRENTVIE, 1);
    EXPECT_FALSE(S().LEAVE);
  });
  // F8 closing the current file from the rearranged view of B: the full browse of A.
  h().keys({K_F5});
  pick(2);
  pick(1);
  file_menu(2);
  pick(2).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kBrowseFile, "A.DBF"));
    EXPECT_EQ(s.text(3, 1, 4), "NAME");
    EXPECT_EQ(s.text(3, 12, 4), "CITY");
    EXPECT_EQ(program().CURRENTFIL(), 1);
    EXPECT_FALSE(S().LEAVE);
  });
  // F8 closing the last file from the rearranged view ends the session.
  h().keys({K_F5});
  pick(2);
  pick(1);
  file_menu(2);
  pick(1).then([](const Screen& s) { EXPECT_TRUE(shows(s, session_texts::kWhichFiles)); });
  EXPECT_FALSE(run());
}

}  // namespace
}  // namespace qv::screens
