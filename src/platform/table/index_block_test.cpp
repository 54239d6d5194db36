// A batch of appends through an open index, a block of keys a commit: the index afterwards
// holds the same entries in the same order as one built again from the table.
#include <gtest/gtest.h>

#include "append_batch.h"
#include "index_order.h"
#include "ntx_build.h"
#include "ntx_index.h"
#include "ntx_test_util.h"
#include "table_check.h"
#include "table_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

struct Shape {
  const char* name;
  std::uint16_t max_items;  // 0: the engine's own choice
};

class BlockAppend : public ::testing::TestWithParam<Shape> {};

// 500 records, then 4,000 appended in blocks of 1,000 (many times a page's room): names
// from 120 values, repeating within blocks and across them and the records before.
TEST_P(BlockAppend, LeavesTheIndexARebuildWouldWrite) {
  test::TempDir dir;
  const std::string table = dir.file("PEOPLE.DBF"), index = dir.file("NAMES.NTX");
  const auto name = [](std::uint32_t i) { return "N" + std::to_string(i * 7919 % 120); };
  DbfTable::create(table, tt::plain_fields());
  {
    auto t = DbfTable::open(table, OpenMode::Exclusive);
    NtxKeyList keys(12);
    for (std::uint32_t r = 1; r <= 500; ++r) {
      t->append_blank();
      t->replace(0, Value::character(name(r)));
      keys.add(t->field_bytes(0), r);
    }
    NtxBuildOptions options{"NAME"};
    options.max_items = GetParam().max_items;
    build_ntx(index, options, keys);
  }
  {
    WorkAreas areas;
    ASSERT_TRUE(areas.use(table, OpenMode::Shared));
    open_index(areas.current(), index);
    AppendBatch batch(areas.current().table(), 1000);
    std::string r;
    for (std::uint32_t i = 501; i <= 4500; ++i) {
      batch.blank(r);
      batch.set(r, 0, Value::character(name(i)));
      batch.add(r);
    }
    batch.finish();
  }
  auto t = DbfTable::open(table, OpenMode::Shared);
  EXPECT_EQ(check_index(*t, index), "");
  const std::string rebuilt = dir.file("REBUILT.NTX");
  NtxKeyList keys(12);
  for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
    t->load(r);
    keys.add(t->field_bytes(0), r);
  }
  NtxBuildOptions options{"NAME"};
  options.max_items = GetParam().max_items;
  build_ntx(rebuilt, options, keys);
  const ntx_test::Walked walked = ntx_test::walk_file(index);
  EXPECT_EQ(walked.entries.size(), 4500u);
  EXPECT_EQ(walked.entries, ntx_test::walk_file(rebuilt).entries);
  EXPECT_EQ(walked.underfull_pages, 0u);
}

INSTANTIATE_TEST_SUITE_P(Pages, BlockAppend,
                         ::testing::Values(Shape{"EngineShape", 0}, Shape{"FourKeysAPage", 4}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace qv
