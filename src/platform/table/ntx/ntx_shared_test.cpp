// Shared use: two opens of one index (two open file descriptions, as two stations) and two
// processes changing it, the index lock and the version counter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "fault.h"
#include "ntx_build.h"
#include "ntx_index.h"
#include "ntx_test_util.h"
#include "ofd_lock.h"
#include "temp_dir.h"

namespace qv {
namespace {

using ntx_test::Entry;

std::string key_of(std::mt19937::result_type v) {
  std::string k = "N" + std::to_string(v % 500);
  k.resize(6, ' ');
  return k;
}

std::string make_index(const test::TempDir& dir, std::uint16_t max_items) {
  const std::string path = dir.file("SHARED.NTX");
  NtxKeyList none(6);
  NtxBuildOptions options{"CODE"};
  options.max_items = max_items;
  build_ntx(path, options, none);
  return path;
}

unsigned version_on_disk(const std::string& path) {
  return ntx_test::le16(ntx_test::read_bytes(path), 2);
}

TEST(Shared, TwoOpensChangingInTurnLeaveTheTreeOfTheModel) {
  test::TempDir dir;
  const std::string path = make_index(dir, 4);
  NtxIndex a(path, NtxUse::Shared), b(path, NtxUse::Shared);
  std::set<Entry> model;
  std::mt19937 rng(7);
  std::uint32_t recno = 1;
  for (int op = 0; op < 6000; ++op) {
    NtxIndex& station = op % 2 ? a : b;
    NtxIndex& other = op % 2 ? b : a;
    if (model.size() < 40 || rng() % 3) {
      const Entry e{key_of(rng()), recno++};
      ASSERT_EQ(station.insert(e.first, e.second), ChangeResult::Done);
      model.insert(e);
    } else {
      auto it = model.lower_bound(Entry{key_of(rng()), 0});
      if (it == model.end()) it = model.begin();
      const Entry e = *it;
      const std::string moved = key_of(rng());
      ASSERT_EQ(station.replace(e.first, moved, e.second), ChangeResult::Done);
      model.erase(e);
      model.insert(Entry{moved, e.second});
    }
    // The other station sees the change at once, through its own cache.
    if (op % 50 == 0) {
      const Entry probe = *std::next(model.begin(), static_cast<long>(rng() % model.size()));
      ASSERT_TRUE(other.go_to(probe.first, probe.second));
      auto it = model.find(probe);
      if (++it != model.end()) {
        ASSERT_TRUE(other.next());
        EXPECT_EQ(Entry(other.key(), other.recno()), *it);
      }
    }
  }
  EXPECT_EQ(ntx_test::walk_file(path).entries, std::vector<Entry>(model.begin(), model.end()));
  EXPECT_EQ(a.check().entries, model.size());
  EXPECT_EQ(b.check().entries, model.size());
}

TEST(Shared, ACursorMovesOnWhenAnotherStationDeletesItsEntry) {
  test::TempDir dir;
  const std::string path = make_index(dir, 0);
  NtxIndex a(path, NtxUse::Shared), b(path, NtxUse::Shared);
  for (unsigned v : {1u, 2u, 3u, 4u}) ASSERT_EQ(a.insert(key_of(v), v), ChangeResult::Done);
  ASSERT_TRUE(b.go_to(key_of(2), 2));
  ASSERT_EQ(a.erase(key_of(2), 2), ChangeResult::Done);
  ASSERT_EQ(a.erase(key_of(3), 3), ChangeResult::Done);
  ASSERT_TRUE(b.next());
  EXPECT_EQ(b.recno(), 4u);
  ASSERT_TRUE(b.go_to(key_of(4), 4));
  ASSERT_EQ(a.insert(key_of(3), 33), ChangeResult::Done);
  ASSERT_TRUE(b.prev());
  EXPECT_EQ(b.recno(), 33u);
}

TEST(Shared, AChangeTakesTheIndexLockAndMovesTheVersionCounter) {
  test::TempDir dir;
  const std::string path = make_index(dir, 0);
  VirtualOsClock clock;
  NtxIndex a(path, NtxUse::Shared, true, clock);
  const unsigned v0 = version_on_disk(path);
  ASSERT_EQ(a.insert(key_of(1), 1), ChangeResult::Done);
  EXPECT_EQ(version_on_disk(path), (v0 + 1) & 0xFFFF);
  ASSERT_EQ(a.replace(key_of(1), key_of(2), 1), ChangeResult::Done);
  EXPECT_EQ(version_on_disk(path), (v0 + 2) & 0xFFFF);

  // Another station holds the lock: the change is refused and nothing is written.
  const int holder = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  ASSERT_TRUE(try_lock(holder, 1'000'000'000, 1, LockKind::Exclusive, path));
  const auto before = ntx_test::read_bytes(path);
  EXPECT_EQ(a.insert(key_of(3), 3), ChangeResult::Busy);
  EXPECT_EQ(ntx_test::read_bytes(path), before);
  // Reading goes on at once while the lock is held: a change under way writes no page of
  // the committed tree, so a clean read with the header unchanged stands without a wait.
  EXPECT_EQ(a.seek(key_of(2), false), SeekResult::Found);
  EXPECT_EQ(a.recno(), 1u);
  EXPECT_EQ(clock.slept_ms(), 0);
  // A change in progress here holds the lock against the others.
  unlock(holder, 1'000'000'000, 1);
  bool refused_meanwhile = false;
  ASSERT_EQ(a.change([&](NtxEditor& e) {
    e.insert(key_of(3), 3);
    refused_meanwhile = !try_lock(holder, 1'000'000'000, 1, LockKind::Exclusive, path);
  }),
            ChangeResult::Done);
  EXPECT_TRUE(refused_meanwhile);
  EXPECT_TRUE(try_lock(holder, 1'000'000'000, 1, LockKind::Exclusive, path)) << "released after";
  unlock(holder, 1'000'000'000, 1);
  ::close(holder);
  EXPECT_EQ(version_on_disk(path), (v0 + 3) & 0xFFFF);
  EXPECT_EQ(ntx_test::walk_file(path).entries,
            (std::vector<Entry>{{key_of(2), 1}, {key_of(3), 3}}));
}

// Another station's change under way: it holds the index lock and has written a page that
// does not read as a page yet (its key count above the maximum).
class ChangeUnderWay {
 public:
  explicit ChangeUnderWay(const std::string& path)
      : path_(path), fd_(::open(path.c_str(), O_RDWR)) {
    EXPECT_GE(fd_, 0);
    EXPECT_TRUE(try_lock(fd_, 1'000'000'000, 1, LockKind::Exclusive, path));
    const auto bytes = ntx_test::read_bytes(path);
    root_ = ntx_test::le32(bytes, 4);
    count_ = ntx_test::le16(bytes, root_);
    put16(root_, 0xFFFF);
    next_version();  // so that a reader with the page in its cache reads it again
  }
  // Writes the page whole again and ends the change as a writer does: version, then lock.
  void finish() {
    put16(root_, count_);
    next_version();
    unlock(fd_, 1'000'000'000, 1);
  }
  ~ChangeUnderWay() { ::close(fd_); }

 private:
  void put16(std::uint32_t at, unsigned v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    EXPECT_EQ(::pwrite(fd_, b, 2, at), 2);
  }
  void next_version() { put16(2, (version_on_disk(path_) + 1) & 0xFFFF); }

  std::string path_;
  int fd_;
  std::uint32_t root_ = 0;
  unsigned count_ = 0;
};

// A reader that meets a page another station is still writing waits for that change to end
// (far longer than a page write takes), then reads the finished pages; damage that stays
// while the lock is held is a Fault once the reader's patience runs out, never a hang.
TEST(Shared, AReaderWaitsOutAChangeUnderWayAndFaultsOnDamageThatStays) {
  test::TempDir dir;
  const std::string path = make_index(dir, 4);
  {
    NtxIndex writer(path, NtxUse::Shared);
    for (unsigned v = 1; v <= 30; ++v) ASSERT_EQ(writer.insert(key_of(v), v), ChangeResult::Done);
  }
  NtxIndex reader(path, NtxUse::Shared, false);
  ASSERT_EQ(reader.seek(key_of(7), false), SeekResult::Found);
  {
    ChangeUnderWay change(path);
    std::thread finisher([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      change.finish();
    });
    std::string fault;
    try {
      EXPECT_EQ(reader.seek(key_of(12), false), SeekResult::Found);
      EXPECT_EQ(reader.recno(), 12u);
    } catch (const Fault& f) { fault = f.message(); }
    finisher.join();
    EXPECT_EQ(fault, "");
  }
  {
    VirtualOsClock clock;
    NtxIndex patient(path, NtxUse::Shared, false, clock);
    ChangeUnderWay stuck(path);
    try {
      patient.first();
      ADD_FAILURE() << "no fault";
    } catch (const Fault& f) {
      EXPECT_NE(std::string(f.message()).find(path), std::string::npos) << f.message();
    }
    EXPECT_EQ(clock.slept_ms(), 2000);
    stuck.finish();
  }
  EXPECT_TRUE(reader.first());
  EXPECT_EQ(reader.recno(), 1u);
}

// Two processes insert and move their own entries at the same time, retrying refused
// changes; the index must end with exactly the entries both meant.
TEST(Shared, TwoProcessesChangingAtOnceLoseNothing) {
  test::TempDir dir;
  const std::string path = make_index(dir, 4);
  constexpr unsigned kEach = 1500;
  auto run = [&](unsigned station) {
    NtxIndex index(path, NtxUse::Shared);
    for (unsigned i = 0; i < kEach; ++i) {
      const std::uint32_t recno = 2 * i + station + 1;
      while (index.insert(key_of(recno * 13), recno) == ChangeResult::Busy) {}
      if (i % 3 == 0)
        while (index.replace(key_of(recno * 13), key_of(recno * 17), recno) == ChangeResult::Busy) {
        }
    }
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      run(1);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child: %s\n", e.what());
      _exit(2);
    }
    _exit(0);
  }
  run(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  std::set<Entry> expected;
  for (unsigned station = 0; station < 2; ++station)
    for (unsigned i = 0; i < kEach; ++i) {
      const std::uint32_t recno = 2 * i + station + 1;
      expected.insert(Entry{key_of(recno * (i % 3 == 0 ? 17 : 13)), recno});
    }
  EXPECT_EQ(ntx_test::walk_file(path).entries,
            std::vector<Entry>(expected.begin(), expected.end()));
  NtxIndex index(path, NtxUse::Shared);
  EXPECT_EQ(index.check().entries, expected.size());
}

// One process changes the index while another walks and seeks it: the reader never sees
// damage, its walks stay in key order, and it ends up seeing exactly what was written.
// With read-ahead (a scan) and without: every entry read belongs to the writer's entries
// (its key is its record's), and every walk is in order both ways.
class SharedReader : public testing::TestWithParam<bool> {};

TEST_P(SharedReader, BesideAWritingProcessSeesAConsistentIndex) {
  test::TempDir dir;
  const std::string path = make_index(dir, 4);
  constexpr std::uint32_t kWrites = 3000;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      NtxIndex index(path, NtxUse::Shared);
      for (std::uint32_t r = 1; r <= kWrites; ++r) {
        while (index.insert(key_of(r * 7), r) == ChangeResult::Busy) {}
        if (r % 4 == 0)
          while (index.erase(key_of((r - 2) * 7), r - 2) == ChangeResult::Busy) {}
      }
    } catch (...) { _exit(2); }
    _exit(0);
  }
  NtxIndex reader(path, NtxUse::Shared, false);
  reader.set_read_ahead(GetParam());
  int walks = 0, status = 0;
  std::string fault;
  for (;;) {
    const bool done = waitpid(child, &status, WNOHANG) == child;
    try {
      std::string before;
      for (bool ok = reader.first(); ok; ok = reader.next()) {
        ASSERT_LE(before, reader.key());
        ASSERT_EQ(reader.key(), key_of(reader.recno() * 7));
        before = reader.key();
      }
      before = "\xFF";
      for (bool ok = reader.last(); ok; ok = reader.prev()) {
        ASSERT_GE(before, reader.key());
        ASSERT_EQ(reader.key(), key_of(reader.recno() * 7));
        before = reader.key();
      }
      reader.seek(key_of(walks), true);
      // Lookups in a batch: each record found is one the writer gave that key.
      std::vector<std::string> texts;
      for (unsigned v = 0; v < 600; ++v) texts.push_back(key_of(v * 7));
      const std::vector<std::uint32_t> found = reader.seek_records(texts);
      for (std::size_t i = 0; i < texts.size(); ++i)
        if (found[i]) { ASSERT_EQ(key_of(found[i] * 7), texts[i]) << "record " << found[i]; }
    } catch (const Fault& f) { fault = f.message(); }
    ++walks;
    if (done) break;
  }
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fault, "");
  std::set<Entry> expected;
  for (std::uint32_t r = 1; r <= kWrites; ++r)
    if (r % 4 != 2) expected.insert(Entry{key_of(r * 7), r});
  std::vector<Entry> seen;
  for (bool ok = reader.first(); ok; ok = reader.next())
    seen.emplace_back(reader.key(), reader.recno());
  EXPECT_EQ(seen, std::vector<Entry>(expected.begin(), expected.end()));
  EXPECT_GT(walks, 1);
}

INSTANTIATE_TEST_SUITE_P(ReadAhead, SharedReader, testing::Bool());

// Keys in the order of their numbers.
std::string padded(unsigned v) {
  std::string k = std::to_string(v);
  k.insert(0, 6 - k.size(), '0');
  return k;
}

// Lookups in a batch larger than one run, in no order, between another station's commits:
// every answer is the record the index holds for its key at the time of the batch.
TEST(Shared, LookupsInABatchSeeEveryCommitBeforeThem) {
  test::TempDir dir;
  const std::string path = make_index(dir, 0);
  NtxIndex a(path, NtxUse::Shared), b(path, NtxUse::Shared);
  constexpr unsigned kKeys = 10000;
  for (unsigned from = 1; from <= kKeys; from += 1000)
    ASSERT_EQ(a.change([&](NtxEditor& e) {
      for (unsigned v = from; v < from + 1000; ++v) e.insert(padded(v), v);
    }),
              ChangeResult::Done);
  std::vector<unsigned> values(kKeys);
  for (unsigned v = 1; v <= kKeys; ++v) values[v - 1] = v;
  std::shuffle(values.begin(), values.end(), std::mt19937(3));
  std::vector<std::string> texts;
  texts.reserve(values.size() + 2);
  for (unsigned v : values) texts.push_back(padded(v));
  texts.push_back("X");  // after every key
  texts.push_back(" ");  // the first key
  std::vector<std::uint32_t> expected(values.begin(), values.end());
  expected.push_back(0);
  expected.push_back(1);
  EXPECT_EQ(b.seek_records(texts), expected);
  // Every key moves to another record, one key goes and the first key is another.
  for (unsigned from = 1; from <= kKeys; from += 1000)
    ASSERT_EQ(a.change([&](NtxEditor& e) {
      for (unsigned v = from; v < from + 1000; ++v)
        if (v != 77) e.insert(padded(v), v + kKeys);
    }),
              ChangeResult::Done);
  for (unsigned from = 1; from <= kKeys; from += 1000)
    ASSERT_EQ(a.change([&](NtxEditor& e) {
      for (unsigned v = from; v < from + 1000; ++v) e.erase(padded(v), v);
    }),
              ChangeResult::Done);
  ASSERT_EQ(a.insert("000000", 5), ChangeResult::Done);
  for (std::size_t i = 0; i < values.size(); ++i)
    expected[i] = values[i] == 77 ? 0 : values[i] + kKeys;
  expected.back() = 5;
  EXPECT_EQ(b.seek_records(texts), expected);
}

TEST(Shared, ReadAheadServesOneBatchThenReadsTheFileAgain) {
  test::TempDir dir;
  const std::string path = make_index(dir, 0);
  NtxIndex a(path, NtxUse::Shared), b(path, NtxUse::Shared);
  ASSERT_EQ(a.change([](NtxEditor& e) {
    for (unsigned v = 1; v <= 300; ++v) e.insert(padded(v), v);
  }),
            ChangeResult::Done);
  b.set_read_ahead(true);
  ASSERT_TRUE(b.first());
  ASSERT_TRUE(b.next());  // reads record 2 and the entries after it
  EXPECT_EQ(b.recno(), 2u);
  ASSERT_EQ(a.erase(padded(200), 200), ChangeResult::Done);
  std::vector<std::uint32_t> seen;
  while (b.next()) seen.push_back(b.recno());
  std::vector<std::uint32_t> expected;
  for (std::uint32_t r = 3; r <= 300; ++r)
    if (r != 200) expected.push_back(r);
  EXPECT_EQ(seen, expected);  // the erased entry lay past the batch
  // Turned off, or turned the other way, a step reads the file at once.
  ASSERT_TRUE(b.go_to(padded(10), 10));
  ASSERT_TRUE(b.next());
  ASSERT_EQ(a.erase(padded(12), 12), ChangeResult::Done);
  b.set_read_ahead(false);
  ASSERT_TRUE(b.next());
  EXPECT_EQ(b.recno(), 13u);
  b.set_read_ahead(true);
  ASSERT_TRUE(b.next());
  ASSERT_EQ(a.erase(padded(13), 13), ChangeResult::Done);
  ASSERT_TRUE(b.prev());
  EXPECT_EQ(b.recno(), 11u);
}

}  // namespace
}  // namespace qv
