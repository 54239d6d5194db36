// memo_power_loss_test.cpp: a power loss after a memo change returned never leaves the
// record pointing at memo blocks that did not reach the disk.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dbf_table.h"
#include "fault.h"
#include "power_loss.h"
#include "table_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

TEST(MemoPowerLoss, TheRecordPointsAtWholeMemoText) {
  test::TempDir dir;
  const std::string p = dir.file("T.DBF");
  DbfTable::create(p, tt::sample_fields());
  std::vector<std::string> texts{"first"};
  {
    auto t = DbfTable::open(p, OpenMode::Exclusive);
    ASSERT_TRUE(t->append_blank());
    t->replace(4, Value::memo(texts[0]));
  }
  std::vector<std::size_t> returned;
  PowerLossRecorder recorder(dir.path());
  {
    auto t = DbfTable::open(p, OpenMode::Exclusive);
    ASSERT_TRUE(t->load(1));
    for (int i = 1; i <= 6; ++i) {
      texts.push_back(std::string(static_cast<std::size_t>(700 * i), static_cast<char>('a' + i)));
      t->replace(4, Value::memo(texts.back()));
      returned.push_back(recorder.events());
    }
  }
  std::mt19937 rng(9);
  for (std::size_t k = 0; k < returned.size(); ++k) {
    for (int draw = 0; draw < 8; ++draw) {
      test::TempDir out;
      recorder.build(returned[k], rng, out.path());
      std::string got;
      try {
        auto t = DbfTable::open(out.file("T.DBF"), OpenMode::Exclusive);
        ASSERT_TRUE(t->load(1));
        got = t->field_value(4).text();
      } catch (const Fault& f) { FAIL() << "after change " << k + 1 << ": " << f.what(); }
      // The table write itself is not yet synced: any text written so far, but a whole one.
      bool known = false;
      for (std::size_t i = 0; i <= k + 1; ++i) known = known || got == texts[i];
      ASSERT_TRUE(known) << "after change " << k + 1 << ": " << got.substr(0, 20);
    }
  }
}

}  // namespace
}  // namespace qv
