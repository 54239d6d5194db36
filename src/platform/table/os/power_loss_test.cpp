// power_loss_test.cpp: the simulator keeps what was synced and tears what was not at sectors.
#include "power_loss.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "os_replace.h"
#include "table_file.h"
#include "temp_dir.h"

namespace qv {
namespace {

// Drives the recorder with real file-layer calls in a temporary folder, then rebuilds that folder
// at chosen points and reads the results back. Starting files are made before the recorder, so
// they count as already on the disk. The first test covers bytes within a file, the second the
// names in the directory.
std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void make(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(PowerLoss, SyncedWritesStayAndLaterOnesTearAtSectors) {
  test::TempDir dir("qv-loss");
  make(dir.file("A"), std::string(2048, 'a'));
  PowerLossRecorder recorder(dir.path());
  {
    TableFile f = TableFile::open_existing(dir.file("A"), true);
    f.write_at(0, std::string(100, 'b'));
    f.sync();
    f.write_at(256, std::string(1024, 'c'));  // sectors 0 (part), 1, 2 (part)
  }
  // The events are write, sync, write, so the one sync point comes after two events; opening the
  // file records none.
  ASSERT_EQ(recorder.sync_points(), std::vector<std::size_t>{2});
  // A fixed seed makes the same choices on each run, so the count of shapes at the end cannot vary
  // from run to run.
  std::mt19937 rng(7);
  std::set<std::string> seen;
  for (int round = 0; round < 64; ++round) {
    test::TempDir out("qv-loss-out");
    recorder.build(recorder.events(), rng, out.path());
    const std::string got = read_whole(out.file("A"));
    ASSERT_EQ(got.size(), 2048u);
    EXPECT_EQ(got.substr(0, 100), std::string(100, 'b'));
    // Each sector holds either none or all of its part of the unsynced write.
    const std::string pieces[3] = {got.substr(256, 256), got.substr(512, 512),
                                   got.substr(1024, 256)};
    std::string shape;
    for (const std::string& piece : pieces) {
      const bool old_bytes = piece == std::string(piece.size(), 'a');
      // A piece that mixes old and new bytes matches neither pattern and fails here.
      ASSERT_TRUE(old_bytes || piece == std::string(piece.size(), 'c'));
      shape += old_bytes ? '0' : '1';
    }
    seen.insert(shape);
    // Before the sync nothing but the first state can be counted on.
    test::TempDir early("qv-loss-early");
    // Point 0 replays no events, which leaves the snapshot the recorder took at its start.
    recorder.build(0, rng, early.path());
    EXPECT_EQ(read_whole(early.file("A")), std::string(2048, 'a'));
  }
  EXPECT_EQ(seen.size(), 8u);  // every subset of the three sectors occurs
}

TEST(PowerLoss, RenameHoldsOnlyAfterItsDirectorySync) {
  test::TempDir dir("qv-loss");
  make(dir.file("T"), "old");
  make(dir.file("W"), "");
  PowerLossRecorder recorder(dir.path());
  {
    TableFile w = TableFile::open_existing(dir.file("W"), true);
    w.write_at(0, std::string("new"));
    w.sync();
  }
  rename_file(dir.file("W"), dir.file("T"));
  // Taken between the rename and the directory sync, so that the two builds below differ by that
  // sync alone.
  const std::size_t renamed = recorder.events();
  sync_directory_of(dir.file("T"));
  std::mt19937 rng(1);
  test::TempDir before("qv-loss-a"), after("qv-loss-b");
  recorder.build(renamed, rng, before.path());
  recorder.build(recorder.events(), rng, after.path());
  // The new bytes were synced under W, but the directory was not, so T still leads to its old file
  // and W is still there.
  EXPECT_EQ(read_whole(before.file("T")), "old");
  EXPECT_TRUE(std::filesystem::exists(before.file("W")));
  EXPECT_EQ(read_whole(after.file("T")), "new");
  EXPECT_FALSE(std::filesystem::exists(after.file("W")));
}

}  // namespace
}  // namespace qv
