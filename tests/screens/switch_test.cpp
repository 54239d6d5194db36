// switch_test.cpp: W and w, the move to another open file: the list of the other areas, the
// area numbers behind it, the record remembered for each file, Esc and blank entries.
#include "dbf_table.h"
#include "files_script.h"
#include "files_texts.h"

namespace qv::screens {
namespace {

TEST_F(FilesTest, SwitchListsTheOtherAreasInOrderAndPicksTheRightArea) {
  for (const char* n : {"A.DBF", "B.DBF", "C.DBF", "D.DBF"}) names_table(n, 5);
  auto other = DbfTable::open(path("C.DBF"), OpenMode::Exclusive);  // another station's
  ASSERT_TRUE(other);
  past_title();
  for (int i = 0; i < 4; ++i) choose(3);
  edit_mode();
  no_index();
  no_index();
  h().time_out();  // "C.DBF already in use": areas 1, 2 and 4 are open
  no_index();
  h().keys({'w', K_ENTER});  // to area 2, the first entry from area 1
  h().keys({'W'}).then([](const Screen& s) {
    EXPECT_EQ(s.ch(8, 33), 201);
    EXPECT_EQ(s.ch(15, 46), 188);
    EXPECT_TRUE(shows(s, files_texts::kSwitchTitle));
    EXPECT_TRUE(shows(s, files_texts::kSwitchRule));
    EXPECT_EQ(s.attr(9, 34), standard_of("gr++/n"));
    const char* entries[] = {"A.DBF", " ", "D.DBF", " "};  // areas 1, 3, 4, 5
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(s.text(11 + i, 34, 12), (entries[i] + std::string(12, ' ')).substr(0, 12)) << i;
  });
  h().keys({K_DOWN, K_DOWN, K_ENTER}).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kBrowseFile, "D.DBF"));
    EXPECT_EQ(program().CURRENTFIL(), 4);
    EXPECT_EQ(program().areas.selected(), 4);
  });
  // From area 4 the first entry is area 1.
  h().keys({'W', K_ENTER}).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kBrowseFile, "A.DBF"));
    EXPECT_EQ(program().CURRENTFIL(), 1);
  });
  EXPECT_FALSE(run());
}

TEST_F(FilesTest, EachFileComesBackOnTheRecordItWasLeftOn) {
  for (const char* n : {"A.DBF", "B.DBF"}) names_table(n, 80);
  open_first(2)
      .keys({K_PGDN, K_PGDN, K_PGDN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN})
      .then([](const Screen& s) { EXPECT_EQ(s.text(24, 48, 7), "     57"); });
  h().keys({'W', K_ENTER, K_DOWN}).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kBrowseFile, "B.DBF"));
    EXPECT_EQ(s.text(24, 48, 7), "      2");
    EXPECT_EQ(S().slot(1).POSITION, 57u);
  });
  h().keys({'W', K_ENTER}).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kBrowseFile, "A.DBF"));
    EXPECT_EQ(s.text(24, 48, 7), "     57");
    EXPECT_EQ(S().slot(2).POSITION, 2u);
  });
  // Esc keeps the file; the browse is set up again at the record remembered for it.
  h().keys({K_DOWN, 'W', K_ESC}).then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, kBrowseFile, "A.DBF"));
    EXPECT_EQ(s.text(24, 48, 7), "     57");
    EXPECT_EQ(S().slot(1).POSITION, 57u);
    EXPECT_FALSE(S().LEAVE);
  });
  EXPECT_FALSE(run());
}

TEST_F(FilesTest, WithOneFileOpenEveryEntryIsBlankAndNothingChanges) {
  names_table("A.DBF", 5);
  open_first(1);
  h().keys({'W'}).then([](const Screen& s) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.text(11 + i, 34, 12), std::string(12, ' ')) << i;
  });
  for (int entry = 1; entry <= 4; ++entry) {
    pick(entry).then([&](const Screen& s) {
      EXPECT_TRUE(shows(s, kBrowseFile, "A.DBF"));
      EXPECT_EQ(program().CURRENTFIL(), 1);
    });
    if (entry < 4) h().keys({'W'});
  }
  EXPECT_FALSE(run());
}

}  // namespace
}  // namespace qv::screens
