// index_seam_test.cpp: an .NTX index as the order of a work area, kept current by changes.
#include "index_seam.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "fault.h"
#include "ntx_build.h"
#include "ntx_index.h"
#include "ntx_key_list.h"

namespace qv {
namespace {

class IndexSeamTest : public ::testing::Test {
 protected:
  // mkdtemp writes the directory's name into the array, which must therefore be writable. The
  // index is built from hand-made pairs: each name is padded to 6, the width of NAME, and paired
  // with its record number, PEAR 1, APPLE 2 and FIG 3.
  IndexSeamTest() {
    char name[] = "/tmp/qvseamXXXXXX";
    dir_ = mkdtemp(name);
    DbfTable::create(file("T.DBF"), {{"NAME", 'C', 6, 0, 0}, {"QTY", 'N', 4, 0, 0}});
    auto t = DbfTable::open(file("T.DBF"), OpenMode::Exclusive);
    NtxKeyList pairs(6);
    const char* names[] = {"PEAR", "APPLE", "FIG"};
    for (std::uint32_t i = 0; i < 3; ++i) {
      t->append_blank();
      t->replace(0, Value::character(names[i]));
      t->replace(1, Value::number(10 - i, 4, 0));
      std::string key = names[i];
      key.resize(6, ' ');
      pairs.add(key, i + 1);
    }
    t->close();
    NtxBuildOptions options;
    options.key_expression = "NAME";
    build_ntx(file("T.NTX"), options, pairs);
  }
  ~IndexSeamTest() override { std::filesystem::remove_all(dir_); }
  std::string file(const std::string& name) const { return dir_ + "/" + name; }

  // The NAME values in the area's order, from the top.
  std::string walk(WorkArea& a) {
    // Field values come padded to their width; the blanks are cut so that the expected texts have
    // a single blank after each name. The area is left at end of file.
    std::string out;
    for (a.go_top(); !a.eof(); a.skip(1)) {
      std::string n = a.field("NAME").text();
      while (!n.empty() && n.back() == ' ') n.pop_back();
      out += n + " ";
    }
    return out;
  }

  std::string dir_;
};

TEST_F(IndexSeamTest, AreaWalksInKeyOrderBothWays) {
  WorkAreas areas;
  ASSERT_TRUE(areas.use(file("T.DBF")));
  WorkArea& a = areas.current();
  open_index(a, file("T"));
  EXPECT_EQ(index_key(a), "NAME");
  EXPECT_EQ(walk(a), "APPLE FIG PEAR ");
  // PEAR is last in key order, so one step back is FIG, record 3. In record order the same moves
  // would end on APPLE, record 2.
  a.go_bottom();
  a.skip(-1);
  EXPECT_EQ(a.recno(), 3u);  // FIG
  close_indexes(a);
  EXPECT_EQ(index_key(a), "");
  EXPECT_EQ(walk(a), "PEAR APPLE FIG ");
}

TEST_F(IndexSeamTest, ChangesAppendsAndPackKeepTheIndexCurrent) {
  WorkAreas areas;
  ASSERT_TRUE(areas.use(file("T.DBF"), OpenMode::Exclusive));
  WorkArea& a = areas.current();
  open_index(a, file("T.NTX"));
  a.go_to(1);
  a.replace("NAME", Value::character("BANANA"));
  ASSERT_TRUE(areas.append_blank());
  a.replace("NAME", Value::character("CHERRY"));
  EXPECT_EQ(walk(a), "APPLE BANANA CHERRY FIG ");
  // Record 2 is APPLE. Pack removes it and the later records move up: BANANA 1, FIG 2, CHERRY 3,
  // hence the record number expected for CHERRY below.
  a.go_to(2);
  a.delete_record();
  a.pack();
  EXPECT_EQ(walk(a), "BANANA CHERRY FIG ");
  close_indexes(a);
  // The index is opened afresh after the area has closed it, so the checks read the rebuilt file
  // and not the area's own object.
  NtxIndex check(file("T.NTX"), NtxUse::Shared);
  EXPECT_EQ(check.check().entries, 3u);
  EXPECT_EQ(check.seek("CHERRY", false), SeekResult::Found);
  EXPECT_EQ(check.recno(), 3u);
}

TEST_F(IndexSeamTest, MissingIndexIsAFault) {
  WorkAreas areas;
  ASSERT_TRUE(areas.use(file("T.DBF")));
  EXPECT_THROW(open_index(areas.current(), file("NONE.NTX")), Fault);
  // After the failed open the area has no order left, so its key is the empty text.
  EXPECT_EQ(index_key(areas.current()), "");
}

}  // namespace
}  // namespace qv
