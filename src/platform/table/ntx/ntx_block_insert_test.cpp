// A block of entries merged into the tree's pages in one pass, against a sorted set: keys
// that come back (among the block and from the tree), keys equal to the tree's page
// boundaries, pairs already there, a block many pages wide landing in one leaf, a unique
// index, an empty tree; the pages read back by the independent reader, with none underfull
// and none lost; and an index written by another program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>

#include "fault.h"
#include "ntx_build.h"
#include "ntx_index.h"
#include "ntx_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

using ntx_test::Entry;
using Entries = NtxEditor::Entries;

constexpr std::uint16_t kKeySize = 8;

std::string key_of(const std::string& text) {
  std::string k = text;
  k.resize(kKeySize, ' ');
  return k;
}

// The key of number n: 300 distinct keys, so that a few thousand records repeat each often.
std::string numbered_key(std::uint32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%03u", n % 300);
  return key_of(buf);
}

struct Case {
  const char* name;
  std::uint16_t max_items;  // 0: the engine's own choice
  bool unique;
  std::uint32_t records;  // in the index before the blocks
};

class BlockInsertTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const Case& c = GetParam();
    NtxKeyList keys(kKeySize);
    std::mt19937 rng(7);
    for (std::uint32_t r = 1; r <= c.records; ++r) {
      const std::string k = numbered_key(static_cast<std::uint32_t>(rng()));
      keys.add(k, r);
      add_to_model(k, r);
    }
    next_recno = c.records + 1;
    NtxBuildOptions options{"KEY"};
    options.max_items = c.max_items;
    options.unique = c.unique;
    build_ntx(path, options, keys);
  }

  void add_to_model(const std::string& key, std::uint32_t recno) {
    if (GetParam().unique && keys_seen.count(key)) return;
    keys_seen.insert(key);
    model.emplace(key, recno);
  }

  // The block through one change, and what a key-by-key insert would make of it in the model.
  void insert_block(NtxIndex& index, Entries block) {
    std::size_t expected = 0;
    Entries sorted = block;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [key, recno] : sorted) {
      const std::size_t before = model.size();
      add_to_model(key, recno);
      expected += model.size() - before;
    }
    std::size_t added = 0;
    ASSERT_EQ(index.change([&](NtxEditor& e) { added = e.insert_block(block); }),
              ChangeResult::Done);
    EXPECT_EQ(added, expected);
    const ntx_test::Walked walked = ntx_test::walk_file(path);
    ASSERT_EQ(walked.entries, std::vector<Entry>(model.begin(), model.end()));
    EXPECT_EQ(walked.underfull_pages, 0u);
    EXPECT_EQ(index.check().entries, model.size());
  }

  test::TempDir dir;
  std::string path = dir.file("KEYS.NTX");
  std::set<Entry> model;
  std::set<std::string> keys_seen;
  std::uint32_t next_recno = 1;
};

TEST_P(BlockInsertTest, MergesEveryKindOfBlockAsKeyByKeyInsertsWould) {
  NtxIndex index(path, NtxUse::Exclusive);
  std::mt19937 rng(11);
  {  // keys that come back, among the block and from the tree, in no order
    Entries block;
    for (int i = 0; i < 1500; ++i)
      block.emplace_back(numbered_key(static_cast<std::uint32_t>(rng() % 400)), next_recno++);
    insert_block(index, block);
  }
  {  // every key of the tree again, and pairs the tree holds already (not added twice)
    Entries block;
    for (const std::string& k : std::set<std::string>(keys_seen)) {
      block.emplace_back(k, next_recno++);
      block.emplace_back(k, model.lower_bound(Entry(k, 0))->second);
    }
    insert_block(index, block);
  }
  {  // 700 keys between two neighbouring keys of the tree: one leaf becomes many pages
    Entries block;
    for (std::uint32_t i = 0; i < 700; ++i) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "K150%04u", i);
      block.emplace_back(key_of(buf), next_recno++);
    }
    insert_block(index, block);
  }
  {  // below and above every key, and one pair twice in the block
    const Entries block{
        {key_of("A"), next_recno}, {key_of("A"), next_recno}, {key_of("ZZZ"), next_recno + 1}};
    next_recno += 2;
    insert_block(index, block);
  }
  // The pages the blocks freed, given back: every page of the file is the tree's, free or
  // spare.
  ASSERT_EQ(index.give_back_pages(), ChangeResult::Done);
  const NtxCheckReport report = index.check();
  const std::uint64_t file_pages = std::filesystem::file_size(path) / 1024 - 1;
  EXPECT_EQ(file_pages, report.pages + report.free_pages + report.spare_pages);
}

INSTANTIATE_TEST_SUITE_P(Trees, BlockInsertTest,
                         ::testing::Values(Case{"EngineShape", 0, false, 3000},
                                           Case{"FourKeysAPage", 4, false, 3000},
                                           Case{"Unique", 6, true, 3000},
                                           Case{"EmptyTree", 4, false, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// A change that edited the tree first takes the block key by key, and nothing may follow a
// block merged into the pages.
TEST(BlockInsert, MixesWithOtherEditsOnlyAfterThem) {
  test::TempDir dir;
  const std::string path = dir.file("KEYS.NTX");
  NtxKeyList keys(kKeySize);
  for (std::uint32_t r = 1; r <= 50; ++r) keys.add(numbered_key(r), r);
  build_ntx(path, NtxBuildOptions{"KEY"}, keys);
  NtxIndex index(path, NtxUse::Exclusive);
  ASSERT_EQ(index.change([](NtxEditor& e) {
    EXPECT_TRUE(e.erase(numbered_key(1), 1));
    EXPECT_EQ(e.insert_block({{numbered_key(1), 51}, {numbered_key(2), 52}}), 2u);
  }),
            ChangeResult::Done);
  EXPECT_THROW(index.change([](NtxEditor& e) {
    e.insert_block({{numbered_key(3), 53}});
    e.insert(numbered_key(4), 54);
  }),
               Fault);
  EXPECT_EQ(index.check().entries, 51u);  // the failed change left nothing
}

// A damaged tree whose root sends two of its children's key ranges to one page: the block
// meets that page twice, which is damage (it would be retired twice, then handed out twice),
// and the file stays as it was.
TEST(BlockInsert, APageUnderTwoParentsIsDamageAndChangesNothing) {
  test::TempDir dir;
  const std::string path = dir.file("KEYS.NTX");
  NtxKeyList keys(kKeySize);
  for (std::uint32_t r = 1; r <= 40; ++r) keys.add(numbered_key(r), r);
  NtxBuildOptions options{"KEY"};
  options.max_items = 4;
  build_ntx(path, options, keys);
  std::vector<unsigned char> bytes = ntx_test::read_bytes(path);
  const std::uint32_t root = ntx_test::le32(bytes, 4);
  const auto item = [&](unsigned i) { return root + ntx_test::le16(bytes, root + 2 + 2 * i); };
  ASSERT_GE(ntx_test::le16(bytes, root), 1u);
  ntx_test::set32(bytes, item(1), ntx_test::le32(bytes, item(0)));  // child 1 = child 0
  ntx_test::write_bytes(path, bytes);
  NtxIndex index(path, NtxUse::Exclusive);
  try {
    index.change([](NtxEditor& e) {
      e.insert_block({{key_of("A"), 100}, {numbered_key(39), 101}});
    });
    ADD_FAILURE() << "no fault";
  } catch (const Fault& f) {
    EXPECT_NE(std::string(f.message()).find("page reached through two parents"), std::string::npos)
        << f.message();
  }
  EXPECT_EQ(ntx_test::read_bytes(path), bytes);
}

// An index that another program wrote, with its own placing of items in the pages: the block
// merged in keeps every key in order and every entry once.
TEST(BlockInsert, IntoAnIndexOfAnotherProgram) {
  test::TempDir dir;
  const std::string path = dir.file("XBNAME.NTX");
  std::filesystem::copy_file(std::string(QUORVEL_FIXTURE_DIR) + "/xbase/XBNAME.NTX", path);
  std::multiset<Entry> model;
  for (const Entry& e : ntx_test::walk_file(path).entries) model.insert(e);
  Entries block;
  std::uint32_t recno = 1000;
  for (const Entry& e : std::vector<Entry>(model.begin(), model.end()))
    block.emplace_back(e.first, recno++);
  for (std::uint32_t n = 0; n < 200; ++n)
    block.emplace_back(
        ("NEW " + std::to_string(n * 7919 % 1000) + std::string(20, ' ')).substr(0, 20), recno++);
  NtxIndex index(path, NtxUse::Exclusive);
  ASSERT_EQ(index.change([&](NtxEditor& e) { e.insert_block(block); }), ChangeResult::Done);
  for (const auto& [key, r] : block) model.emplace(key, r);
  ntx_test::expect_entries_in_key_order(path, model);
  EXPECT_EQ(index.check().entries, model.size());
}

}  // namespace
}  // namespace qv
