// Damaged index files: every kind of damage is a Fault naming the file, never a crash or an
// endless loop, whichever operation meets it first.
#include <gtest/gtest.h>

#include <functional>

#include "fault.h"
#include "ntx_build.h"
#include "ntx_index.h"
#include "ntx_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

using Bytes = std::vector<unsigned char>;
using ntx_test::le16;
using ntx_test::le32;
using ntx_test::set16;
using ntx_test::set32;

// Where things are in a clean test index.
struct Map {
  std::uint32_t root, inner, leaf, last_leaf;
  std::size_t item(const Bytes& b, std::uint32_t page, unsigned i) const {
    return page + le16(b, page + 2 + 2 * i);
  }
};

Map map_of(const Bytes& b) {
  Map m{};
  m.root = le32(b, 4);
  m.inner = le32(b, m.item(b, m.root, 0));
  std::uint32_t p = m.root;
  while (le32(b, m.item(b, p, 0))) p = le32(b, m.item(b, p, 0));
  m.leaf = p;
  p = m.root;
  while (le32(b, m.item(b, p, le16(b, p)))) p = le32(b, m.item(b, p, le16(b, p)));
  m.last_leaf = p;
  return m;
}

// Opens the file and uses it every way; returns the message of the first Fault, or "".
std::string first_fault(const std::string& path, NtxUse use = NtxUse::Exclusive) {
  try {
    NtxIndex index(path, use);
    for (bool ok = index.first(); ok; ok = index.next()) {}
    for (bool ok = index.last(); ok; ok = index.prev()) {}
    index.seek("K5", false);
    index.check();
    for (std::uint32_t r = 1; r <= 300; ++r)
      index.insert("K" + std::to_string(r * 37 % 1000), 1000 + r);
    for (std::uint32_t r = 1; r <= 300; ++r)
      index.erase("K" + std::to_string(r * 37 % 1000), 1000 + r);
    index.check();
  } catch (const Fault& f) { return f.message(); }
  return {};
}

// Looks every key up the way seek and seek_records do (over the pages' bytes); returns the
// message of the first Fault, or "".
std::string lookup_fault(const std::string& path, NtxUse use) {
  try {
    NtxIndex index(path, use);
    std::vector<std::string> texts = {""};
    for (int k = 0; k < 1000; ++k) texts.push_back("K" + std::to_string(k));
    index.seek_records(texts);
    for (const std::string& t : texts) index.seek(t, true);
  } catch (const Fault& f) { return f.message(); }
  return {};
}

struct Damage {
  const char* name;
  std::function<void(Bytes&, const Map&)> apply;
};

class DamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamageTest, IsAFaultNamingTheFile) {
  test::TempDir dir;
  const std::string path = dir.file("DAMAGED.NTX");
  NtxKeyList keys(6);
  for (std::uint32_t r = 1; r <= 400; ++r) keys.add("K" + std::to_string(r * 7 % 1000), r);
  NtxBuildOptions options{"CODE"};
  options.max_items = 4;
  build_ntx(path, options, keys);
  ASSERT_EQ(first_fault(path), "") << "the clean file must work";
  build_ntx(path, options, keys);  // afresh: the probe changed it
  Bytes bytes = ntx_test::read_bytes(path);
  const Map m = map_of(bytes);
  ASSERT_NE(m.inner, m.leaf);
  GetParam().apply(bytes, m);
  ntx_test::write_bytes(path, bytes);
  for (NtxUse use : {NtxUse::Exclusive, NtxUse::Shared}) {
    const std::string message = first_fault(path, use);
    EXPECT_NE(message.find(path), std::string::npos) << "message: '" << message << "'";
    // A lookup reads the pages' bytes itself: it finds all but an order across pages.
    if (std::string_view(GetParam().name) == "KeysOutOfOrderAcrossPages") continue;
    const std::string looked = lookup_fault(path, use);
    EXPECT_NE(looked.find(path), std::string::npos) << "lookup: '" << looked << "'";
  }
}

const Damage kDamages[] = {
    {"Truncated", [](Bytes& b, const Map&) { b.resize(b.size() - 1500); }},
    {"ShorterThanHeader", [](Bytes& b, const Map&) { b.resize(500); }},
    {"BadSignature", [](Bytes& b, const Map&) { set16(b, 0, 0x99); }},
    {"RootPastEnd",
     [](Bytes& b, const Map&) { set32(b, 4, static_cast<std::uint32_t>(b.size() + 4096)); }},
    {"RootOffPage", [](Bytes& b, const Map&) { set32(b, 4, 1030); }},
    {"TooManyItemsPerPage", [](Bytes& b, const Map&) { set16(b, 18, 200); }},
    {"ChildOffPage", [](Bytes& b, const Map& m) { set32(b, m.item(b, m.root, 0), m.inner + 10); }},
    {"ChildPastEnd",
     [](Bytes& b, const Map& m) {
       set32(b, m.item(b, m.inner, 1), static_cast<std::uint32_t>(b.size() + 1024 * 8));
     }},
    {"CountAboveMaximum", [](Bytes& b, const Map& m) { set16(b, m.leaf, 60); }},
    {"ItemOutsidePage", [](Bytes& b, const Map& m) { set16(b, m.leaf + 2, 1020); }},
    {"ItemOverOffsetsTable", [](Bytes& b, const Map& m) { set16(b, m.leaf + 4, 3); }},
    {"CycleToTheRoot", [](Bytes& b, const Map& m) { set32(b, m.item(b, m.inner, 0), m.root); }},
    {"LeafAndInnerMixed", [](Bytes& b, const Map& m) { set32(b, m.item(b, m.inner, 1), 0); }},
    {"KeysOutOfOrderInAPage",
     [](Bytes& b, const Map& m) {
       const unsigned a = le16(b, m.leaf + 2), c = le16(b, m.leaf + 4);
       set16(b, m.leaf + 2, c);
       set16(b, m.leaf + 4, a);
     }},
    {"KeysOutOfOrderAcrossPages",
     [](Bytes& b, const Map& m) { b[m.item(b, m.last_leaf, 0) + 8] = '!'; }},
};

INSTANTIATE_TEST_SUITE_P(Kinds, DamageTest, ::testing::ValuesIn(kDamages),
                         [](const auto& p) { return std::string(p.param.name); });

// A chain of pages where every child of a page is the next page: a few pages that unfold
// into 5^20 entries of one key. Order checks pass; only the length of the walk shows that
// pages are reached many times, and it must end the walk at once.
TEST(Damage, PagesSharedByManyParentsEndTheWalk) {
  test::TempDir dir;
  const std::string path = dir.file("CHAIN.NTX");
  constexpr unsigned kLevels = 20, kMax = 4, kKey = 4, kItem = kKey + 8;
  Bytes b(1024 * (kLevels + 1), 0);
  set16(b, 0, 6);
  set32(b, 4, 1024);
  set16(b, 12, kItem);
  set16(b, 14, kKey);
  set16(b, 18, kMax);
  set16(b, 20, kMax / 2);
  for (unsigned level = 0; level < kLevels; ++level) {
    const std::size_t page = 1024 * (level + 1);
    const std::uint32_t child = level + 1 < kLevels ? 1024 * (level + 2) : 0;
    set16(b, page, kMax);
    for (unsigned i = 0; i <= kMax; ++i) {
      const unsigned at = 2 + 2 * (kMax + 1) + i * kItem;
      set16(b, page + 2 + 2 * i, at);
      set32(b, page + at, child);
      set32(b, page + at + 4, i + 1);
      std::copy_n("SAME", 4, &b[page + at + 8]);
    }
  }
  ntx_test::write_bytes(path, b);
  NtxIndex index(path, NtxUse::Exclusive);
  try {
    for (bool ok = index.first(); ok; ok = index.next()) {}
    ADD_FAILURE() << "the walk ended without noticing";
  } catch (const Fault& f) { EXPECT_NE(std::string(f.message()).find(path), std::string::npos); }
  EXPECT_THROW(index.erase("SAME", 999999), Fault);  // the search through equal keys too
  EXPECT_THROW(index.check(), Fault);
}

}  // namespace
}  // namespace qv
