// Tests of a walk's window of records (walk_window.h) over a plain file of numbered records:
// what it holds of the records it is named, in what order it serves them, and that a patch
// reaches every slot of its record.
#include "walk_window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace qv {
namespace {

constexpr std::size_t kHeader = 32, kLength = 8;

// Record n: "R" and n in seven digits, after a header of kHeader bytes.
std::string record(std::uint32_t n) {
  std::string r = std::to_string(n);
  return "R" + std::string(7 - r.size(), '0') + r;
}

std::string table_file(test::TempDir& dir, std::uint32_t records) {
  const std::string path = dir.file("RECORDS.BIN");
  std::ofstream out(path, std::ios::binary);
  out << std::string(kHeader, 'H');
  for (std::uint32_t n = 1; n <= records; ++n) out << record(n);
  return path;
}

std::string served(WalkWindow& w, std::uint32_t n) {
  std::string out(kLength, '?');
  return w.serve(n, out.data()) ? out : "";
}

TEST(WalkWindow, HoldsTheRecordsNamedWithinTheCountAndServesThemInAnyOrder) {
  test::TempDir dir;
  const TableFile file = TableFile::open_read_only(table_file(dir, 100000));
  WalkWindow w;
  w.configure(kHeader, kLength);
  // Far apart (reads of their own), close together (one read), named twice, past the count
  // given, past the file's end, and 0.
  std::vector<std::uint32_t> named{90000, 3, 5, 4, 70000, 5, 100001, 250000, 0, 1};
  w.read(file, 100000, named);
  for (std::uint32_t n : {90000u, 3u, 5u, 4u, 70000u, 5u, 1u}) EXPECT_EQ(served(w, n), record(n));
  EXPECT_EQ(served(w, 2), "");  // never named
  EXPECT_EQ(served(w, 100001), "");  // past the count the window was read with
  EXPECT_EQ(served(w, 250000), "");
  EXPECT_EQ(served(w, 0), "");
  EXPECT_EQ(served(w, 4), record(4));  // again, out of the walk's order
}

TEST(WalkWindow, APatchReachesEverySlotOfItsRecordAndANewReadReplacesTheOld) {
  test::TempDir dir;
  const TableFile file = TableFile::open_read_only(table_file(dir, 1000));
  WalkWindow w;
  w.configure(kHeader, kLength);
  std::vector<std::uint32_t> named{7, 9, 7};
  w.read(file, 1000, named);
  w.patch(7, 1, "XY");
  w.patch(9, 7, "too long");  // past the record's end: not applied
  EXPECT_EQ(served(w, 7), "RXY00007");
  EXPECT_EQ(served(w, 9), record(9));
  EXPECT_EQ(served(w, 7), "RXY00007");  // the second slot named 7
  named = {500};
  w.read(file, 1000, named);
  EXPECT_EQ(served(w, 7), "");
  EXPECT_EQ(served(w, 500), record(500));
  w.clear();
  EXPECT_TRUE(w.empty());
  EXPECT_EQ(served(w, 500), "");
}

}  // namespace
}  // namespace qv
