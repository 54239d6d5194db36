// Tests of file names: case-insensitive resolution, the drive prefix, memo names and ADIR.
#include "table_files.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "table_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

using qv::test::TempDir;
using qv::tt::write_all;

// Runs the name functions against real files, in a temporary directory of each test's own, so the
// directory scans are exercised and not faked. Files hold one byte because only their names and
// kind matter here. The drive test also changes the process environment and must restore it, while
// the last test checks listing first and then wildcard_match alone.
TEST(TableFiles, NamesMatchWithoutRegardToCase) {
  TempDir dir;
  write_all(dir.file("customer.dbf"), "x");
  write_all(dir.file("Orders.DBF"), "x");
  EXPECT_TRUE(file_exists(dir.file("CUSTOMER.DBF")));
  EXPECT_TRUE(file_exists(dir.file("orders.dbf")));
  EXPECT_FALSE(file_exists(dir.file("missing.dbf")));
  EXPECT_FALSE(file_exists(dir.path()));  // a directory is not a file
  EXPECT_EQ(resolve_path(dir.file("CUSTOMER.DBF")), dir.file("customer.dbf"));
  EXPECT_EQ(resolve_path(dir.file("NEW.DBF")), dir.file("NEW.DBF"));
  EXPECT_EQ(memo_path_for(dir.file("customer.dbf")), dir.file("customer.dbt"));
  EXPECT_EQ(memo_path_for(dir.file("Orders.DBF")), dir.file("Orders.DBT"));
  // Until now no memo file existed and the name was derived from the table's; from here the same
  // call must return the entry found.
  write_all(dir.file("ORDERS.dbt"), "x");
  EXPECT_EQ(memo_path_for(dir.file("Orders.DBF")), dir.file("ORDERS.dbt"));
}

TEST(TableFiles, DrivePrefixNamesADirectory) {
  TempDir dir;
  write_all(dir.file("BACK.DBF"), "x");
  setenv("QUORVEL_DRIVE_Q", dir.path().c_str(), 1);
  // The prefix letter is raised to 'Q' for the lookup, but the rest keeps its typed case:
  // apply_drive never looks at the directory.
  EXPECT_EQ(apply_drive("q:back.dbf"), dir.file("back.dbf"));
  EXPECT_TRUE(file_exists("Q:back.dbf"));
  EXPECT_EQ(resolve_path("Q:BACK.DBF"), dir.file("BACK.DBF"));
  unsetenv("QUORVEL_DRIVE_Q");
  EXPECT_EQ(apply_drive("Q:BACK.DBF"), "BACK.DBF");  // unset: the current directory
  EXPECT_EQ(apply_drive("BACK.DBF"), "BACK.DBF");
}

TEST(TableFiles, ListMatchesPatternsInDirectoryOrder) {
  TempDir dir;
  for (const char* n : {"b.dbf", "A.DBF", "c.Dbf", "x.ntx", "dbf", "a.dbfx"})
    write_all(dir.file(n), "x");
  // The name matches the pattern, so only the regular-file test can keep this entry out.
  std::filesystem::create_directory(dir.file("sub.dbf"));
  std::vector<std::string> listed;
  for (const DirEntry& e : list_files(dir.file("*.DBF"))) listed.push_back(e.name);
  std::vector<std::string> expected;  // the order readdir gives
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string n = e.path().filename();
    if (e.is_regular_file() && wildcard_match("*.DBF", n)) expected.push_back(n);
  }
  EXPECT_EQ(listed, expected);
  // The expected list is built with wildcard_match too, so this fixed count catches an error that
  // both lists would share: b.dbf, A.DBF and c.Dbf match, "dbf" lacks the dot.
  EXPECT_EQ(listed.size(), 3u);
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // In "A?.NTX" against "a.ntx" the '?' takes the dot, then '.' meets 'n' with no star to go back
  // to.
  for (const Case& c : std::initializer_list<Case>{{"*.DBF", "a.dbf", true},
                                                   {"*.DBF", "a.dbfx", false},
                                                   {"A?.NTX", "ab.ntx", true},
                                                   {"A?.NTX", "a.ntx", false},
                                                   {"*", "", true},
                                                   {"*X*", "abxcd", true}})
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace qv
