// An index written by another program (XBNAME.NTX on XBCUST.DBF, key `name`): opened, sought,
// walked, and changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ntx_index.h"
#include "ntx_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

using ntx_test::Entry;

// Checks an index made by another program against expectations gathered outside NtxIndex: names
// come from the table's raw bytes, entry order from ntx_test::walk_file. Each test gets its own
// copy of the index, opens it through NtxIndex and compares walks, seeks and steps with the
// recorded order. The change test keeps a multiset in step with its edits and compares the file
// with it.
const std::string kFixtures = std::string(QUORVEL_FIXTURE_DIR) + "/xbase/";

// (NAME, record number) of every record of the table, deleted ones included, read from the
// .DBF bytes directly.
std::vector<Entry> table_names(const std::string& dbf) {
  const auto b = ntx_test::read_bytes(dbf);
  const std::uint32_t count = ntx_test::le32(b, 4);
  const unsigned header = ntx_test::le16(b, 8), length = ntx_test::le16(b, 10);
  // Field offsets start at 1 because byte 0 of a DBF record is the deletion flag.
  unsigned offset = 1, name_at = 0, name_width = 0;
  // Descriptors are 32 bytes each and end at a 0x0D byte; at() throws if the terminator is missing
  // instead of running past the buffer.
  for (std::size_t d = 32; b.at(d) != 0x0D; d += 32) {
    const std::string name(reinterpret_cast<const char*>(&b[d]));
    if (name == "NAME") name_at = offset, name_width = b[d + 16];
    offset += b[d + 16];
  }
  EXPECT_EQ(name_width, 20u);
  std::vector<Entry> out;
  for (std::uint32_t r = 1; r <= count; ++r)
    out.emplace_back(
        std::string(reinterpret_cast<const char*>(&b[header + (r - 1) * length + name_at]),
                    name_width),
        r);
  return out;
}

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The change and signature tests write to the index, so they work on a copy and the fixture
    // stays as it was.
    std::filesystem::copy_file(kFixtures + "XBNAME.NTX", dir.file("XBNAME.NTX"));
    path = dir.file("XBNAME.NTX");
    // Taken before any test opens or alters the file, so it is the order as the other program left
    // it.
    file_order = ntx_test::walk_file(path).entries;
  }
  std::vector<Entry> walk(NtxIndex& index) {
    std::vector<Entry> out;
    for (bool ok = index.first(); ok; ok = index.next())
      out.emplace_back(index.key(), index.recno());
    return out;
  }
  test::TempDir dir;
  std::string path;
  std::vector<Entry> file_order;
};

TEST_F(Fixture, HoldsEveryRecordOnceWithItsNameInOrder) {
  NtxIndex index(path, NtxUse::Shared, false);
  EXPECT_EQ(index.key_expression(), "name");
  EXPECT_EQ(index.key_size(), 20);
  const auto walked = walk(index);
  EXPECT_EQ(walked, file_order);
  // Equal names may stand in any record order in the file, so both sides are sorted by name and
  // record number before they are compared.
  auto expected = table_names(kFixtures + "XBCUST.DBF");
  auto got = walked;
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
  // Compares keys only, since record numbers within a run of equal keys need not rise.
  EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end(),
                             [](const Entry& a, const Entry& b) { return a.first < b.first; }));
  const auto report = index.check();
  EXPECT_EQ(report.entries, expected.size());
  // More than one level means the walk above had to cross between pages.
  EXPECT_GT(report.depth, 1u);
}

TEST_F(Fixture, OpensUnderEverySignatureOfTheFormat) {
  for (unsigned signature : {0x03u, 0x06u, 0x07u}) {
    auto bytes = ntx_test::read_bytes(path);
    ntx_test::set16(bytes, 0, signature);
    ntx_test::write_bytes(path, bytes);
    // Opened inside the loop, so the index is closed again before the next pass rewrites the file.
    NtxIndex index(path, NtxUse::Shared, false);
    EXPECT_EQ(walk(index), file_order) << signature;
  }
}

TEST_F(Fixture, SeeksPrefixesExactAndSoft) {
  NtxIndex index(path, NtxUse::Shared, false);
  // Every prefix of every name, and texts between and beyond the names.
  std::vector<std::string> texts = {
      "", "   ", "A", "ZZZZ", "BOBZ", "CAROL WALKER X", std::string(25, 'Z')};
  for (const auto& [k, r] : file_order)
    for (std::size_t n : {1u, 4u, 7u, 20u}) texts.push_back(k.substr(0, n));
  for (const std::string& text : texts) {
    SCOPED_TRACE("'" + text + "'");
    const bool blank = text.find_first_not_of(' ') == std::string::npos;
    // The model answer: the first entry whose leading bytes are not below the text. A 25-character
    // text never equals a 20-character key, so it can only sort before or after one.
    auto first_not_less = std::find_if(file_order.begin(), file_order.end(), [&](const Entry& e) {
      return blank || e.first.compare(0, text.size(), text) >= 0;
    });
    const bool match = first_not_less != file_order.end() &&
                       (blank || first_not_less->first.compare(0, text.size(), text) == 0);
    for (bool soft : {false, true}) {
      const SeekResult r = index.seek(text, soft);
      if (match) {
        ASSERT_EQ(r, SeekResult::Found);
      } else if (soft && first_not_less != file_order.end()) {
        // Only a soft seek may rest on a greater key; a hard one reports NotFound and leaves the
        // cursor on no entry.
        ASSERT_EQ(r, SeekResult::NextGreater);
      } else {
        ASSERT_EQ(r, SeekResult::NotFound);
        EXPECT_FALSE(index.on_entry());
        continue;
      }
      EXPECT_EQ(Entry(index.key(), index.recno()), *first_not_less);
    }
  }
}

TEST_F(Fixture, GoToARecordThenSkipContinuesFromItsPlace) {
  NtxIndex index(path, NtxUse::Shared, false);
  for (std::size_t i = 0; i < file_order.size(); ++i) {
    ASSERT_TRUE(index.go_to(file_order[i].first, file_order[i].second));
    if (i + 1 < file_order.size()) {
      ASSERT_TRUE(index.next());
      EXPECT_EQ(Entry(index.key(), index.recno()), file_order[i + 1]);
      // Steps back to entry i, so that the prev below lands on i - 1 and not on i again.
      ASSERT_TRUE(index.prev());
    }
    if (i > 0) {
      ASSERT_TRUE(index.prev());
      EXPECT_EQ(Entry(index.key(), index.recno()), file_order[i - 1]);
    }
  }
  EXPECT_FALSE(index.go_to("NOBODY", 1));
}

TEST_F(Fixture, ChangesKeepTheTreeInOrderAndReuseFreePages) {
  NtxIndex index(path, NtxUse::Exclusive);
  std::multiset<Entry> model(file_order.begin(), file_order.end());
  // Delete every other record (equal keys included, whatever their order in the file),
  // then add them back under new names.
  std::uint32_t r = 1;
  // Loops over a copy because the body erases from the model. With r starting at 1, the first
  // entry stays, the second goes, the third stays.
  for (const Entry& e : std::vector<Entry>(model.begin(), model.end())) {
    if (r++ % 2) continue;
    ASSERT_EQ(index.erase(e.first, e.second), ChangeResult::Done);
    model.erase(model.find(e));
  }
  // Can be read while the index is open, because each erase commits before it returns.
  auto after_delete = ntx_test::walk_file(path).entries;
  std::sort(after_delete.begin(), after_delete.end());  // equal keys keep the file's order
  EXPECT_EQ(after_delete, std::vector<Entry>(model.begin(), model.end()));
  // Measured after the deletes, since they too may write pages past the old end.
  const auto size_after_delete = std::filesystem::file_size(path);
  for (std::uint32_t n = 1; n <= 60; ++n) {
    // The multiplier scatters the inserts: n = 1, 2, 3 give 919, 838, 757. It shares no factor
    // with 1000, so the 60 names are all different.
    const std::string name =
        ("NEW " + std::to_string(n * 7919 % 1000) + std::string(20, ' ')).substr(0, 20);
    ASSERT_EQ(index.insert(name, 500 + n), ChangeResult::Done);
    model.insert(Entry(name, 500 + n));
  }
  ntx_test::expect_entries_in_key_order(path, model);
  EXPECT_EQ(index.check().entries, model.size());
  // Pages freed by the deletes were taken again before the file grew much.
  EXPECT_LE(std::filesystem::file_size(path), size_after_delete + 2 * 1024);
}

}  // namespace
}  // namespace qv
