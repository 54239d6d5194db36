// Index builds read back by the independent walk: shape, order, header fields.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <random>

#include "fault.h"
#include "ntx_build.h"
#include "ntx_index.h"
#include "ntx_layout.h"
#include "ntx_test_util.h"
#include "ofd_lock.h"
#include "os_fault_hook.h"
#include "temp_dir.h"

namespace qv {
namespace {

using ntx_test::Entry;

// Builds indexes from generated or hand-made pairs and compares what comes back with a list sorted
// independently, read once by walk_file from the raw file and in places again through NtxIndex.
// Other tests check what a build does to its directory: the temporary files, the order of syncing
// and renaming, and what is left after a failure. The generator is seeded from the sizes, so a
// case draws the same numbers on every run. The fault hook is shared by the process, so the test
// that sets it must also clear it.
std::vector<Entry> random_pairs(std::size_t n, std::uint16_t key_size, unsigned distinct) {
  std::mt19937 rng(static_cast<unsigned>(n * 31 + key_size));
  std::vector<Entry> out;
  for (std::size_t i = 0; i < n; ++i) {
    std::string key(key_size, ' ');
    const auto v = static_cast<unsigned>(rng() % distinct);
    // The first six characters are the octal digits of v as letters A to H, highest first: v = 10
    // ends in digits 1 and 2 and gives "AAAABC". A shorter key keeps only the high digits, so with
    // 5000 distinct values a key of one character is always "A" and only the record number orders
    // the pairs.
    for (std::size_t c = 0; c < key_size && c < 6; ++c)
      key[c] = static_cast<char>('A' + (v >> (3 * (5 - c))) % 8);
    out.emplace_back(key, static_cast<std::uint32_t>(i + 1));
  }
  std::shuffle(out.begin(), out.end(), rng);
  return out;
}

// `pairs` is also the count the build must return, since these indexes are not unique. A max_items
// of 0 leaves the keys per page to the default.
struct BuildCase {
  std::size_t pairs;
  std::uint16_t key_size;
  std::uint16_t max_items;
};

class BuildTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildTest, WritesABalancedTreeInKeyThenRecordOrder) {
  const BuildCase c = GetParam();
  test::TempDir dir;
  const std::string path = dir.file("B.NTX");
  auto input = random_pairs(c.pairs, c.key_size, 5000);
  NtxKeyList list(c.key_size);
  for (const auto& [k, r] : input) list.add(k, r);
  NtxBuildOptions options;
  options.key_expression = "upper(name)";
  options.key_decimals = 2;
  options.max_items = c.max_items;
  EXPECT_EQ(build_ntx(path, options, list), c.pairs);

  // The list was filled in shuffled order before this sort, so the build has to reach the same
  // order by itself.
  std::sort(input.begin(), input.end());
  const auto walked = ntx_test::walk_file(path);
  EXPECT_EQ(walked.entries, input);
  EXPECT_EQ(walked.underfull_pages, 0u);
  EXPECT_EQ(walked.expression, "upper(name)");

  const auto bytes = ntx_test::read_bytes(path);
  const unsigned max = c.max_items ? c.max_items : ntx::default_max_items(c.key_size);
  EXPECT_EQ(ntx_test::le16(bytes, 0), 6u);
  EXPECT_EQ(ntx_test::le16(bytes, 12), c.key_size + 8u);
  EXPECT_EQ(ntx_test::le16(bytes, 14), c.key_size);
  EXPECT_EQ(ntx_test::le16(bytes, 16), 2u);
  EXPECT_EQ(ntx_test::le16(bytes, 18), max);
  EXPECT_EQ(ntx_test::le16(bytes, 20), max / 2);
  EXPECT_EQ(ntx_test::le32(bytes, 8), 0u);
  // A page needs 2 bytes, then for each of max + 1 items a 2-byte offset and the item itself. With
  // 10-byte keys and 50 keys per page that is 2 + 51 * 20 = 1022 bytes.
  EXPECT_LE(2 + (max + 1) * (2 + c.key_size + 8u), 1024u);

  // Full pages: no more pages than a tree of half-full pages would need.
  EXPECT_LE(walked.pages, c.pairs / std::max(1u, max / 2) + 1);

  NtxIndex index(path, NtxUse::Shared, false);
  EXPECT_EQ(index.key_expression(), "upper(name)");
  EXPECT_EQ(index.key_decimals(), 2);
  std::vector<Entry> forward;
  for (bool ok = index.first(); ok; ok = index.next())
    forward.emplace_back(index.key(), index.recno());
  EXPECT_EQ(forward, input);
  std::vector<Entry> backward;
  for (bool ok = index.last(); ok; ok = index.prev())
    backward.emplace_back(index.key(), index.recno());
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, input);
  EXPECT_EQ(index.check().depth, walked.depth);
}

// With 10-byte keys a page holds 50, so 50 pairs fit in one leaf and 51 need a second level: two
// leaves of 25 and one key in the root. No pairs still gives one empty leaf. Two keys per page
// make the deepest tree: 2000 pairs need 7 levels, as 6 hold only 728.
INSTANTIATE_TEST_SUITE_P(Sizes, BuildTest,
                         ::testing::Values(BuildCase{0, 10, 0}, BuildCase{1, 10, 0},
                                           BuildCase{50, 10, 0}, BuildCase{51, 10, 0},
                                           BuildCase{5000, 10, 0}, BuildCase{30000, 20, 0},
                                           BuildCase{3000, 1, 0}, BuildCase{700, 250, 0},
                                           BuildCase{2000, 8, 2}, BuildCase{2000, 8, 4},
                                           BuildCase{999, 8, 5}));

// Keys that share long prefixes and differ at any byte (bytes above 0x7F too), and equal
// keys added out of record order: the sort gives key order, then record order.
TEST(Build, SortsKeysDifferingAtAnyByteThenByRecord) {
  for (const std::uint16_t key_size : std::vector<std::uint16_t>{1, 7, 8, 9, 16, 25, 250}) {
    std::mt19937 rng(key_size);
    const std::string common(key_size, 'J');
    std::vector<Entry> input;
    for (std::uint32_t i = 0; i < 4000; ++i) {
      std::string key = common;
      // "A" sorts below the common "J" and the other three above it, the bytes 0x80 and 0xFF only
      // if compared as unsigned. The escape \xFF ends before "K", which is no hex digit.
      key[rng() % key_size] = static_cast<char>("A\x80\xFFK"[rng() % 4]);
      if (rng() % 3 == 0) key[key_size - 1] = static_cast<char>(rng() % 256);
      input.emplace_back(key, 5000 - i);  // equal keys come in falling record order
    }
    NtxKeyList list(key_size);
    for (const auto& [k, r] : input) list.add(k, r);
    list.sort();
    // Record numbers are all different, so ties between equal keys are always settled and there is
    // just one right order.
    std::sort(input.begin(), input.end(), [](const Entry& a, const Entry& b) {
      const int c = ntx::compare_keys(a.first, b.first);
      return c != 0 ? c < 0 : a.second < b.second;
    });
    std::vector<Entry> sorted;
    for (std::size_t i = 0; i < list.size(); ++i)
      sorted.emplace_back(std::string(list.key(i)), list.recno(i));
    EXPECT_EQ(sorted, input) << "key size " << key_size;
  }
}

TEST(Build, ItemsPerPageFillThePageAndStayEven) {
  // 330 is the largest key with which two keys per page fit: 2 + 3 * 340 = 1022 bytes.
  for (std::uint16_t k : std::initializer_list<std::uint16_t>{1, 8, 10, 20, 50, 100, 250, 330}) {
    const unsigned m = ntx::default_max_items(k);
    SCOPED_TRACE(k);
    EXPECT_EQ(m % 2, 0u);
    EXPECT_LE(2 + (m + 1) * (2 + k + 8u), 1024u);
    EXPECT_GT(2 + (m + 3) * (2 + k + 8u), 1024u);  // the next even count would not fit
  }
}

TEST(Build, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  const std::string path = dir.file("OLD.NTX");
  // The old content is no index at all; the build replaces the file without reading it.
  ntx_test::write_bytes(path, std::vector<unsigned char>(5000, 'x'));
  NtxKeyList list(4);
  list.add("BBBB", 2);
  list.add("AAAA", 1);
  build_ntx(path, {"CODE"}, list);
  const auto walked = ntx_test::walk_file(path);
  EXPECT_EQ(walked.entries, (std::vector<Entry>{{"AAAA", 1}, {"BBBB", 2}}));
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
  EXPECT_EQ(files, 1u);
}

// A killed build leaves its temporary file; the next build in the directory removes it,
// but never the file of a build still running (its lock held).
TEST(Build, RemovesTheFilesOfKilledBuildsButNotOfRunningOnes) {
  test::TempDir dir;
  const std::string killed = dir.file(".ntx-build-Killed"), running = dir.file(".ntx-build-Runing");
  ntx_test::write_bytes(killed, std::vector<unsigned char>(3000, 'k'));
  ntx_test::write_bytes(running, std::vector<unsigned char>(3000, 'r'));
  const int held = ::open(running.c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  // This is the byte a build locks in its own file. The sweep opens the file again within this
  // same process, so the lock must belong to the open file and not to the process, or the sweep
  // would get it too.
  ASSERT_TRUE(try_lock(held, 0, 1, LockKind::Exclusive, running));
  NtxKeyList list(4);
  list.add("AAAA", 1);
  build_ntx(dir.file("NEW.NTX"), {"CODE"}, list);
  EXPECT_FALSE(std::filesystem::exists(killed));
  EXPECT_TRUE(std::filesystem::exists(running));
  ::close(held);
  // Closing the descriptor gave up the lock, so the same file now counts as left behind and this
  // build removes it.
  build_ntx(dir.file("NEW.NTX"), {"CODE"}, list);
  EXPECT_FALSE(std::filesystem::exists(running));
}

// The new file reaches the disk before it takes the name, and the rename before the build
// returns; a build that fails at any step leaves the old file and no temporary one.
TEST(Build, ReplacesDurablyOrNotAtAll) {
  test::TempDir dir;
  const std::string path = dir.file("OLD.NTX");
  const std::string& folder = dir.path();
  const std::vector<unsigned char> old(5000, 'x');
  NtxKeyList list(4);
  list.add("AAAA", 1);
  std::vector<std::string> steps;
  // Returning 0 lets each operation go ahead. Writes are left out because their number does not
  // matter here, only the order of syncs and renames.
  set_os_fault_hook([&](OsOp op, const std::string& p) {
    if (op != OsOp::Write) steps.push_back(std::to_string(static_cast<int>(op)) + " " + p);
    return 0;
  });
  build_ntx(path, {"CODE"}, list);
  ASSERT_EQ(steps.size(), 3u);
  // The compared length is 2 for the "1 " and 12 for "/.ntx-build-"; the letters after it differ
  // from build to build.
  EXPECT_EQ(steps[0].substr(0, 2 + folder.size() + 12), "1 " + folder + "/.ntx-build-");
  EXPECT_EQ(steps[1], "2" + steps[0].substr(1));  // the synced file is renamed
  EXPECT_EQ(steps[2], "1 " + folder);  // then the directory synced

  for (const OsOp failing : {OsOp::Write, OsOp::Sync, OsOp::Rename}) {
    SCOPED_TRACE(static_cast<int>(failing));
    ntx_test::write_bytes(path, old);
    // Operations on the folder itself are spared: it is synced after the rename, when the old file
    // is already replaced and could not be found unchanged.
    set_os_fault_hook(
        [&](OsOp op, const std::string& p) { return op == failing && p != folder ? ENOSPC : 0; });
    EXPECT_THROW(build_ntx(path, {"CODE"}, list), Fault);
    // Cleared before the files are read back and written again, and because the hook refers to
    // local variables that end with this pass.
    set_os_fault_hook(nullptr);
    EXPECT_EQ(ntx_test::read_bytes(path), old);
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
    EXPECT_EQ(files, 1u);
  }
}

TEST(Build, UniqueKeepsTheFirstRecordOfEachKey) {
  test::TempDir dir;
  const std::string path = dir.file("U.NTX");
  NtxKeyList list(3);
  // The first record of a key means the lowest number after sorting, not the first one added: 3 is
  // kept although 5 came before it.
  for (std::uint32_t r : {5u, 3u, 9u}) list.add("AAA", r);
  list.add("BBB", 4);
  list.add("BBB", 2);
  NtxBuildOptions options{"CODE"};
  options.unique = true;
  EXPECT_EQ(build_ntx(path, options, list), 2u);
  EXPECT_EQ(ntx_test::walk_file(path).entries, (std::vector<Entry>{{"AAA", 3}, {"BBB", 2}}));
  NtxIndex index(path, NtxUse::Exclusive);
  ASSERT_EQ(index.insert("AAA", 1), ChangeResult::Done);  // the key is there: not added
  ASSERT_EQ(index.insert("CCC", 1), ChangeResult::Done);
  EXPECT_EQ(ntx_test::walk_file(path).entries,
            (std::vector<Entry>{{"AAA", 3}, {"BBB", 2}, {"CCC", 1}}));
}

TEST(Build, RefusesWhatCannotBeStored) {
  test::TempDir dir;
  // With 331-byte keys a page of two keys would need 2 + 3 * 341 = 1025 bytes, one more than it
  // has.
  NtxKeyList huge(331);
  EXPECT_THROW(build_ntx(dir.file("X.NTX"), {"K"}, huge), Fault);
  NtxKeyList list(10);
  EXPECT_THROW(build_ntx(dir.file("X.NTX"), {std::string(251, 'A')}, list), Fault);
  NtxBuildOptions too_many{"K"};
  // 60 keys of 10 bytes would need 2 + 61 * 20 = 1222 bytes. The lists are empty throughout, so
  // each refusal comes from the sizes or the path and not from a pair.
  too_many.max_items = 60;
  EXPECT_THROW(build_ntx(dir.file("X.NTX"), too_many, list), Fault);
  EXPECT_THROW(build_ntx(dir.file("no-such-dir/X.NTX"), {"K"}, list), Fault);
}

}  // namespace
}  // namespace qv
