// The B-tree against a plain sorted set: random inserts, deletes, key changes, seeks and
// skips in both directions, for several page sizes (tiny ones force deep trees).
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>

#include "ntx_build.h"
#include "ntx_index.h"
#include "ntx_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

using ntx_test::Entry;

// Runs the same random operations on an index file and on a sorted set with a cursor, and requires
// equal results at each step. The index is first built from 3000 pairs, then changed and walked,
// and at intervals its whole content is compared with the set. Record numbers come from a counter
// and are not reused, so entries stay distinct even where keys repeat. The generator has a fixed
// seed for each variant, so a failing run can be repeated.
constexpr std::uint16_t kKeySize = 8;

// States the cursor rules the index must follow. An empty cur means the cursor is on no entry;
// changes to the set leave cur alone, so a deleted entry still marks a place to move on from.
class Model {
 public:
  std::set<Entry> set;
  std::optional<Entry> cur;  // the cursor's entry, or the place of one deleted meanwhile

  bool next() {
    if (!cur) return false;
    // upper_bound needs no entry equal to cur, so the step also works after that entry was
    // deleted.
    auto it = set.upper_bound(*cur);
    if (it == set.end()) {
      cur.reset();
      return false;
    }
    cur = *it;
    return true;
  }
  // The two ends differ. With entries 10 and 20, next() from 20 fails and clears the cursor, and
  // prev() then returns to 20; prev() from 10 fails but leaves the cursor on 10.
  bool prev() {
    if (!cur) return last();
    auto it = set.lower_bound(*cur);
    if (it == set.begin()) {
      if (set.empty())
        cur.reset();
      else
        cur = *set.begin();
      return false;
    }
    cur = *--it;
    return true;
  }
  bool first() {
    if (set.empty()) return cur.reset(), false;
    return cur = *set.begin(), true;
  }
  bool last() {
    if (set.empty()) return cur.reset(), false;
    return cur = *set.rbegin(), true;
  }
};

// Three draws in four give one of only 700 keys, so records often share one. The others add a
// letter, as in "K007Q", which makes keys that begin like another key.
std::string random_key(std::mt19937& rng) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%03u", static_cast<unsigned>(rng() % 700));
  std::string k = buf;
  if (rng() % 4 == 0) k += static_cast<char>('A' + rng() % 26);
  k.resize(kKeySize, ' ');
  return k;
}

// After a failed move only the results are compared, because the model may still have a cursor
// then, as after prev() at the first entry. A failed ASSERT here leaves this helper, not the test
// that called it.
void expect_cursor(const NtxIndex& index, const Model& model, bool moved_index, bool moved_model) {
  ASSERT_EQ(moved_index, moved_model);
  if (model.cur && moved_model) {
    ASSERT_TRUE(index.on_entry());
    ASSERT_EQ(index.key(), model.cur->first);
    ASSERT_EQ(index.recno(), model.cur->second);
  }
}

// Compares the entries in order, not just as a set, and requires that deletes have left no page
// underfull.
void expect_same_tree(const std::string& path, const Model& model, NtxIndex& index) {
  const auto walked = ntx_test::walk_file(path);
  ASSERT_EQ(walked.entries, std::vector<Entry>(model.set.begin(), model.set.end()));
  EXPECT_EQ(walked.underfull_pages, 0u);
  const auto report = index.check();
  EXPECT_EQ(report.entries, model.set.size());
  EXPECT_EQ(report.records_out_of_order, 0u);
}

struct Variant {
  std::uint16_t max_items;  // 0: the engine's own choice
  int operations;
};

class ModelTest : public ::testing::TestWithParam<Variant> {};

TEST_P(ModelTest, RandomChangesAndSkipsMatchASortedSet) {
  const Variant v = GetParam();
  test::TempDir dir;
  const std::string path = dir.file("MODEL.NTX");
  std::mt19937 rng(1234 + v.max_items);
  Model model;
  std::uint32_t next_recno = 1;

  NtxKeyList pairs(kKeySize);
  for (int i = 0; i < 3000; ++i) {
    const Entry e{random_key(rng), next_recno++};
    model.set.insert(e);
    pairs.add(e.first, e.second);
  }
  NtxBuildOptions options;
  options.key_expression = "CODE";
  options.max_items = v.max_items;
  build_ntx(path, options, pairs);
  NtxIndex index(path, NtxUse::Exclusive);
  expect_same_tree(path, model, index);

  auto random_entry = [&]() {
    auto it = model.set.lower_bound(Entry{random_key(rng), 0});
    if (it == model.set.end()) it = model.set.begin();
    return *it;
  };

  for (int op = 0; op < v.operations; ++op) {
    const auto what = static_cast<unsigned>(rng() % 100);
    if (what < 30 || model.set.size() < 50) {
      const Entry e{random_key(rng), next_recno++};
      ASSERT_EQ(index.insert(e.first, e.second), ChangeResult::Done);
      model.set.insert(e);
    } else if (what < 50) {
      const Entry e = random_entry();
      ASSERT_EQ(index.erase(e.first, e.second), ChangeResult::Done);
      model.set.erase(e);
    } else if (what < 62) {
      const Entry e = random_entry();
      const std::string moved_to = random_key(rng);
      ASSERT_EQ(index.replace(e.first, moved_to, e.second), ChangeResult::Done);
      model.set.erase(e);
      model.set.insert(Entry{moved_to, e.second});
    } else if (what < 90) {
      const bool forward = rng() % 2;
      const int steps = 1 + static_cast<int>(rng() % 8);
      for (int s = 0; s < steps; ++s) {
        const bool a = forward ? index.next() : index.prev();
        const bool b = forward ? model.next() : model.prev();
        expect_cursor(index, model, a, b);
        ASSERT_EQ(index.on_entry(), model.cur.has_value());
      }
    } else if (what < 94) {
      const Entry e = random_entry();
      ASSERT_TRUE(index.go_to(e.first, e.second));
      model.cur = e;
      expect_cursor(index, model, true, true);
      // The records of the entries from the cursor on, read over the leaves' bytes, are the
      // model's (through pages above the leaves, to the index's end), and the cursor stays.
      const std::size_t ahead = 1 + rng() % 400;
      std::vector<std::uint32_t> got, want;
      index.records_from_here(ahead, got);
      for (auto it = model.set.find(e); it != model.set.end() && want.size() < ahead; ++it)
        want.push_back(it->second);
      ASSERT_EQ(got, want);
      expect_cursor(index, model, true, true);
    } else if (what < 97) {
      const std::string text = random_key(rng).substr(0, 1 + rng() % 5);
      const bool soft = rng() % 2;
      const SeekResult r = index.seek(text, soft);
      auto it = model.set.lower_bound(Entry{text, 0});
      const bool found = it != model.set.end() && it->first.compare(0, text.size(), text) == 0;
      if (found) {
        ASSERT_EQ(r, SeekResult::Found);
      } else if (soft && it != model.set.end()) {
        ASSERT_EQ(r, SeekResult::NextGreater);
      } else {
        ASSERT_EQ(r, SeekResult::NotFound);
        ASSERT_FALSE(index.on_entry());
      }
      // The batch lookup over the pages' bytes agrees, for the prefix, a whole key, a text
      // longer than any key and a blank text, and leaves the cursor where seek put it.
      const Entry whole = random_entry();
      const std::vector<std::uint32_t> looked =
          index.seek_records({text, whole.first, whole.first + "Z", ""});
      const auto first_of = [&](const std::string& key) {
        auto at = model.set.lower_bound(Entry{key, 0});
        return at != model.set.end() && at->first == key ? at->second : 0u;
      };
      ASSERT_EQ(looked, (std::vector<std::uint32_t>{found ? it->second : 0u, first_of(whole.first),
                                                    0u, model.set.begin()->second}));
      if (it != model.set.end() && r != SeekResult::NotFound) {
        model.cur = *it;
        expect_cursor(index, model, true, true);
      } else {
        model.cur.reset();
      }
    } else {
      const bool top = rng() % 2;
      const bool a = top ? index.first() : index.last();
      const bool b = top ? model.first() : model.last();
      expect_cursor(index, model, a, b);
    }
    if (op % 20000 == 0) expect_same_tree(path, model, index);
  }
  expect_same_tree(path, model, index);

  // Empty it completely: the root must become an empty leaf and the pages free.
  for (const Entry& e : std::vector<Entry>(model.set.begin(), model.set.end()))
    ASSERT_EQ(index.erase(e.first, e.second), ChangeResult::Done);
  model.set.clear();
  expect_same_tree(path, model, index);
  EXPECT_FALSE(index.first());
  EXPECT_EQ(index.check().pages, 1u);
}

// Many inserts and erases in one change: a page the change split off (a new page, past the
// file's end until the commit) can be merged away again before the commit, and the pages
// the erases walk must still be the change's own.
TEST_P(ModelTest, ManyInsertsAndErasesInOneChangeMatchASortedSet) {
  const Variant v = GetParam();
  test::TempDir dir;
  const std::string path = dir.file("MODEL.NTX");
  std::mt19937 rng(99 + v.max_items);
  Model model;
  NtxBuildOptions options;
  options.key_expression = "CODE";
  options.max_items = v.max_items;
  NtxKeyList none(kKeySize);
  build_ntx(path, options, none);
  NtxIndex index(path, NtxUse::Exclusive);
  std::uint32_t next_recno = 1;
  for (int round = 0; round < 6; ++round) {
    ASSERT_EQ(index.change([&](NtxEditor& e) {
      for (int i = 0; i < 1500; ++i) {
        if (model.set.size() > 20 && rng() % 100 < (round % 2 ? 70u : 30u)) {
          auto it = model.set.lower_bound(Entry{random_key(rng), 0});
          if (it == model.set.end()) it = model.set.begin();
          ASSERT_TRUE(e.erase(it->first, it->second));
          model.set.erase(it);
        } else {
          const Entry added{random_key(rng), next_recno++};
          e.insert(added.first, added.second);
          model.set.insert(added);
        }
      }
    }),
              ChangeResult::Done);
    expect_same_tree(path, model, index);
  }
}

// Few keys per page make splits, merges and deep paths frequent. A maximum of 3 covers an odd
// count, which default_max_items never chooses.
INSTANTIATE_TEST_SUITE_P(PageSizes, ModelTest,
                         ::testing::Values(Variant{0, 150000}, Variant{4, 100000},
                                           Variant{3, 40000}, Variant{2, 40000}),
                         [](const auto& p) { return "max" + std::to_string(p.param.max_items); });

}  // namespace
}  // namespace qv
