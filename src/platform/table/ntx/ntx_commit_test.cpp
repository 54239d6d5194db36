// A change as one commit: every write of a change failing in turn (as a kill and as a full
// disk) leaves the whole old tree or the whole new one; a writer that dies half way does
// not disturb the stations that keep running; the change counter does not wrap into a
// false match; a free list that is not ours is left alone; a commit can be undone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

#include "fault.h"
#include "ntx_build.h"
#include "ntx_fault_test_util.h"
#include "ntx_index.h"
#include "ntx_test_util.h"
#include "power_loss.h"
#include "temp_dir.h"

namespace qv {
namespace {

using ntx_test::Entry;
using ntx_test::FailingWrites;
using ntx_test::Failure;
using Model = std::set<Entry>;

std::string key_of(std::uint64_t v) {
  std::string k = "K" + std::to_string(v % 1000);
  k.resize(5, ' ');
  return k;
}

// An index of max 4 keys a page, built full, so that the first changes split and merge up
// to the root.
std::string make_index(const test::TempDir& dir, const Model& model) {
  const std::string path = dir.file("COMMIT.NTX");
  NtxKeyList keys(5);
  for (const Entry& e : model) keys.add(e.first, e.second);
  NtxBuildOptions options{"CODE"};
  options.max_items = 4;
  build_ntx(path, options, keys);
  return path;
}

std::vector<Entry> as_list(const Model& m) { return {m.begin(), m.end()}; }

// The tree as an independent reader sees it, and as the library's own check sees it.
std::vector<Entry> read_back(const std::string& path) {
  NtxIndex index(path, NtxUse::Shared, false);
  EXPECT_NO_THROW(index.check());
  return ntx_test::walk_file(path).entries;
}

struct Op {
  enum Kind { Insert, Erase, Replace } kind;
  Entry entry;
  std::string new_key;
  void run(NtxIndex& index) const {
    ChangeResult r = ChangeResult::Done;
    if (kind == Insert) r = index.insert(entry.first, entry.second);
    if (kind == Erase) r = index.erase(entry.first, entry.second);
    if (kind == Replace) r = index.replace(entry.first, new_key, entry.second);
    ASSERT_EQ(r, ChangeResult::Done);
  }
  void apply(Model& m) const {
    if (kind != Insert) m.erase(entry);
    if (kind == Insert) m.insert(entry);
    if (kind == Replace) m.insert(Entry{new_key, entry.second});
  }
};

// A run of changes over a small tree: inserts that split up to the root, erases that merge
// down to a lower root, moves.
std::vector<Op> changes(Model model) {
  std::mt19937 rng(11);
  std::vector<Op> ops;
  std::uint32_t recno = 1000;
  for (int i = 0; i < 60; ++i) {
    Op op{};
    auto pick = [&] { return *std::next(model.begin(), static_cast<long>(rng() % model.size())); };
    if (i < 20 || (i >= 40 && i % 2)) {
      op = Op{Op::Insert, Entry{key_of(rng()), recno++}, {}};
    } else if (i < 40) {
      op = Op{Op::Erase, pick(), {}};
    } else {
      op = Op{Op::Replace, pick(), key_of(rng())};
    }
    op.apply(model);
    ops.push_back(op);
  }
  return ops;
}

Model first_model() {
  Model m;
  for (std::uint32_t r = 1; r <= 24; ++r) m.insert(Entry{key_of(r * 37), r});
  return m;
}

class EveryWriteFailing : public ::testing::TestWithParam<Failure> {};

// Every change of the run is tried once for each of its writes, failing from that write on.
// A kill is then a fresh open (the process is gone); a full disk keeps the same open, which
// must still work once there is room again. Either way the file reads as the tree before
// the change, and the change made afterwards gives the tree after it.
TEST_P(EveryWriteFailing, LeavesTheWholeOldTreeOrTheWholeNewOne) {
  test::TempDir dir;
  Model model = first_model();
  const std::string path = make_index(dir, model);
  const std::string saved = dir.file("SAVED.NTX");
  int failure_points = 0;
  auto station = std::make_unique<NtxIndex>(path, NtxUse::Shared);
  for (const Op& op : changes(model)) {
    Model after = model;
    op.apply(after);
    std::filesystem::copy_file(path, saved, std::filesystem::copy_options::overwrite_existing);
    int writes = 0;
    {
      FailingWrites count(path, 0, GetParam());
      op.run(*station);
      writes = count.writes();
    }
    ASSERT_GE(writes, 2) << "pages, then the header";
    for (int k = 1; k <= writes; ++k) {
      station.reset();
      std::filesystem::copy_file(saved, path, std::filesystem::copy_options::overwrite_existing);
      station = std::make_unique<NtxIndex>(path, NtxUse::Shared);
      {
        FailingWrites fail(path, k, GetParam());
        EXPECT_THROW(op.run(*station), Fault) << "write " << k;
      }
      ++failure_points;
      if (GetParam() == Failure::Kill) station = std::make_unique<NtxIndex>(path, NtxUse::Shared);
      ASSERT_EQ(read_back(path), as_list(model)) << "write " << k << " of " << writes;
      op.run(*station);
      ASSERT_EQ(read_back(path), as_list(after)) << "after write " << k << " failed";
    }
    model = after;
  }
  EXPECT_GT(failure_points, 200);
  std::printf("%d failure points, each the old tree, then the new\n", failure_points);
}

INSTANTIATE_TEST_SUITE_P(Failures, EveryWriteFailing,
                         ::testing::Values(Failure::Kill, Failure::FullDisk), [](const auto& p) {
                           return p.param == Failure::Kill ? "Kill" : "FullDisk";
                         });

// One change that lowers the root (an erase merging the only two leaves) and then inserts
// works on the tree as the change left it, not on the one before.
TEST(Commit, AChangeGoesOnFromTheRootItMade) {
  test::TempDir dir;
  Model model;
  for (std::uint32_t r = 1; r <= 5; ++r) model.insert(Entry{key_of(r), r});
  const std::string path = make_index(dir, model);
  ASSERT_EQ(ntx_test::walk_file(path).depth, 2u);
  NtxIndex index(path, NtxUse::Shared);
  ASSERT_EQ(index.replace(key_of(1), key_of(9), 1), ChangeResult::Done);
  model.erase(Entry{key_of(1), 1});
  model.insert(Entry{key_of(9), 1});
  EXPECT_EQ(read_back(path), as_list(model));
}

// A writer killed half way through its change: the stations that keep running go on from
// the pages they have (none of them was written) and their changes land in a sound tree.
TEST(Commit, AWriterKilledHalfWayLeavesTheOthersSound) {
  test::TempDir dir;
  Model model = first_model();
  const std::string path = make_index(dir, model);
  NtxIndex survivor(path, NtxUse::Shared);
  std::mt19937 rng(5);
  std::uint32_t recno = 5000;
  for (int round = 0; round < 50; ++round) {
    ASSERT_TRUE(survivor.first());  // the survivor's cache holds the tree
    {
      NtxIndex dying(path, NtxUse::Shared);
      FailingWrites kill(path, 1 + static_cast<int>(rng() % 3), Failure::Kill);
      try {
        for (int i = 0; i < 4; ++i) dying.insert(key_of(rng()), recno++);
      } catch (const Fault&) {}
      if (!kill.failed()) ADD_FAILURE() << "the writer was not stopped";
    }
    const Entry e{key_of(rng()), recno++};
    ASSERT_EQ(survivor.insert(e.first, e.second), ChangeResult::Done);
    model.insert(e);
    // What the dying writer committed before its kill counts too.
    NtxIndex fresh(path, NtxUse::Shared, false);
    Model seen;
    for (bool ok = fresh.first(); ok; ok = fresh.next()) seen.insert({fresh.key(), fresh.recno()});
    for (const Entry& m : model) ASSERT_TRUE(seen.count(m)) << "lost " << m.first << m.second;
    model = seen;
    ASSERT_EQ(read_back(path), as_list(model));
  }
}

// 65,536 changes bring the two-byte version counter back to where an idle station saw it;
// the change counter of the commit block still tells it that the tree is another.
TEST(Commit, ACounterBackWhereAnIdleStationSawItIsNoFalseMatch) {
  test::TempDir dir;
  Model model;
  for (std::uint32_t r = 1; r <= 60; ++r) model.insert(Entry{key_of(r), r});
  const std::string path = make_index(dir, model);
  NtxIndex idle(path, NtxUse::Shared);
  ASSERT_TRUE(idle.last());
  const unsigned version = ntx_test::le16(ntx_test::read_bytes(path), 2);
  {
    NtxIndex busy(path, NtxUse::Exclusive);
    for (std::uint32_t r = 1; r <= 60; ++r) ASSERT_EQ(busy.erase(key_of(r), r), ChangeResult::Done);
    for (int i = 0; i < (65536 - 60 - 4) / 2; ++i) {
      ASSERT_EQ(busy.insert(key_of(1), 1), ChangeResult::Done);
      ASSERT_EQ(busy.erase(key_of(1), 1), ChangeResult::Done);
    }
    for (std::uint32_t r = 1; r <= 4; ++r) ASSERT_EQ(busy.insert(key_of(r), r), ChangeResult::Done);
  }
  ASSERT_EQ(ntx_test::le16(ntx_test::read_bytes(path), 2), version) << "the counter came back";
  ASSERT_TRUE(idle.first());
  std::vector<std::uint32_t> walked;
  do walked.push_back(idle.recno());
  while (idle.next());
  EXPECT_EQ(walked, (std::vector<std::uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(idle.insert(key_of(9), 9), ChangeResult::Done);
  EXPECT_EQ(read_back(path).size(), 5u);
}

// Other programs keep free pages their own way. A free list that does not read as ours
// (into the tree, past the end, pages that are not zero) is no damage: it is left as it
// is, and new pages go to the end of the file.
TEST(Commit, AFreeListThatIsNotOursIsLeftAlone) {
  const std::pair<const char*, std::uint32_t> heads[] = {
      {"into the tree", 0}, {"past the end", 1}, {"a page of other bytes", 2}};
  for (const auto& [name, kind] : heads) {
    SCOPED_TRACE(name);
    test::TempDir dir;
    Model model = first_model();
    const std::string path = make_index(dir, model);
    auto bytes = ntx_test::read_bytes(path);
    const std::uint32_t root = ntx_test::le32(bytes, 4);
    const std::uint32_t leaf = ntx_test::le32(bytes, root + ntx_test::le16(bytes, root + 2));
    std::uint32_t head = leaf;
    if (kind == 1) head = static_cast<std::uint32_t>(bytes.size() + 4096);
    if (kind == 2) {
      head = static_cast<std::uint32_t>(bytes.size());
      bytes.resize(bytes.size() + 1024, 0x5A);  // another program's free page
    }
    ntx_test::set32(bytes, 8, head);
    ntx_test::write_bytes(path, bytes);
    {
      NtxIndex index(path, NtxUse::Shared);
      EXPECT_TRUE(index.check().free_list_foreign);
      for (std::uint32_t r = 1; r <= 30; ++r) {
        const Entry e{key_of(r * 11 + 3), 100 + r};
        ASSERT_EQ(index.insert(e.first, e.second), ChangeResult::Done);
        model.insert(e);
      }
    }
    const auto after = ntx_test::read_bytes(path);
    EXPECT_EQ(ntx_test::le32(after, 8), head) << "the free list is left as it was";
    EXPECT_EQ(read_back(path), as_list(model));
    if (kind == 2) {
      EXPECT_TRUE(std::all_of(after.begin() + head, after.begin() + head + 1024,
                              [](unsigned char b) { return b == 0x5A; }))
          << "the other program's free page was written";
    }
  }
}

// Pages freed by many erases go onto the free list past the spare pages' room, and the
// inserts after take them back: every page of the file is the header, a tree page, a free
// page or a spare page, at every step, and the free list stays ours.
TEST(Commit, FreedPagesAreReusedThroughTheFreeList) {
  test::TempDir dir;
  Model model;
  for (std::uint32_t r = 1; r <= 2000; ++r) model.insert(Entry{key_of(r), r});
  const std::string path = make_index(dir, model);
  NtxIndex index(path, NtxUse::Exclusive);
  auto expect_no_page_lost = [&](const char* when) {
    const NtxCheckReport r = index.check();
    EXPECT_FALSE(r.free_list_foreign) << when;
    EXPECT_EQ(1 + r.pages + r.free_pages + r.spare_pages, std::filesystem::file_size(path) / 1024)
        << when;
    return r;
  };
  for (std::uint32_t round = 1; round <= 2; ++round) {
    for (const Entry& e : Model(model)) {
      if (e.second % 4 == 0) continue;
      ASSERT_EQ(index.erase(e.first, e.second), ChangeResult::Done);
      model.erase(e);
    }
    EXPECT_GT(expect_no_page_lost("after the erases").free_pages, 100u);
    for (std::uint32_t r = 1; r <= 1500; ++r) {
      const Entry e{key_of(r * 7 + round), round * 10000 + r};
      ASSERT_EQ(index.insert(e.first, e.second), ChangeResult::Done);
      model.insert(e);
    }
    EXPECT_EQ(expect_no_page_lost("after the inserts").free_pages, 0u);
  }
  EXPECT_EQ(read_back(path), as_list(model));
}

// Under the lock of the change, the last commit can be put back: the old tree is whole.
TEST(Commit, AnUndoneChangeLeavesTheTreeBeforeIt) {
  test::TempDir dir;
  Model model = first_model();
  const std::string path = make_index(dir, model);
  NtxIndex index(path, NtxUse::Shared);
  NtxIndex other(path, NtxUse::Shared, false);
  ASSERT_EQ(index.reserve(), ChangeResult::Done);
  ASSERT_EQ(index.insert(key_of(999), 999), ChangeResult::Done);
  ASSERT_EQ(other.seek(key_of(999), false), SeekResult::Found);
  ASSERT_TRUE(index.can_undo());
  index.undo_last_change();
  index.cancel_reservation();
  EXPECT_EQ(other.seek(key_of(999), false), SeekResult::NotFound);
  EXPECT_EQ(read_back(path), as_list(model));
  ASSERT_EQ(index.insert(key_of(998), 998), ChangeResult::Done);
  model.insert(Entry{key_of(998), 998});
  EXPECT_EQ(read_back(path), as_list(model));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A power loss at any instant of a run of changes (power_loss.h): the index opens, passes
// its check and reads as the tree after the last change that returned or after the one
// under way, never anything else.
TEST(IndexPowerLoss, LeavesTheTreeOfAReturnedChangeOrTheNextOne) {
  test::TempDir dir;
  Model model = first_model();
  const std::string path = make_index(dir, model);
  std::vector<std::vector<Entry>> trees{as_list(model)};
  std::vector<std::size_t> returned;  // the recorder's point as each change returned
  PowerLossRecorder recorder(dir.path());
  {
    NtxIndex station(path, NtxUse::Shared);
    for (const Op& op : changes(model)) {
      op.run(station);
      op.apply(model);
      trees.push_back(as_list(model));
      returned.push_back(recorder.events());
    }
  }
  std::vector<std::size_t> points = recorder.sync_points();
  points.insert(points.end(), returned.begin(), returned.end());
  std::mt19937 rng(5);
  for (int i = 0; i < 100; ++i) points.push_back(rng() % (recorder.events() + 1));
  for (std::size_t point : points) {
    for (int draw = 0; draw < 3; ++draw) {
      test::TempDir out;
      recorder.build(point, rng, out.path());
      const std::size_t done = static_cast<std::size_t>(
          std::upper_bound(returned.begin(), returned.end(), point) - returned.begin());
      std::vector<Entry> got;
      try {
        // A torn write past the end may leave half a page there: no tree reaches it, so the
        // index's own reading is the judge here, not the walk that wants whole pages.
        NtxIndex index(out.file("COMMIT.NTX"), NtxUse::Shared, false);
        index.check([&](std::string_view key, std::uint32_t recno) {
          got.emplace_back(std::string(key), recno);
          return true;
        });
      } catch (const Fault& f) {
        FAIL() << "at event " << point << " of " << recorder.events() << ": " << f.what();
      }
      const bool old_or_new =
          got == trees[done] || (done + 1 < trees.size() && got == trees[done + 1]);
      ASSERT_TRUE(old_or_new) << "at event " << point << ", after change " << done;
    }
  }
}

}  // namespace
}  // namespace qv
