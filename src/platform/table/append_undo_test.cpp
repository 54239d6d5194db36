// A full disk in the middle of an append: each write of an appended record, a batch's block
// and a memo's blocks failing in turn, with nothing or part of its bytes written first. Each
// time the file whose write failed is byte for byte as before (no partial record, no phantom
// end mark, the memo file's next free block and size as they were), the table is whole, and
// an observer (an index) hears the append abandoned rather than done.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "append_batch.h"
#include "fault.h"
#include "os_fault_hook.h"
#include "table_check.h"
#include "table_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

using qv::test::TempDir;

// What an index would hear of the table's changes.
class EventLog final : public TableObserver {
 public:
  void on_table_event(DbfTable&, TableEvent event) override {
    last = event == TableEvent::Appended ? "appended" : "other";
  }
  void before_write(DbfTable&, TableEvent) override { last = "shown"; }
  void write_abandoned(DbfTable&) override { last = "abandoned"; }
  std::string last;
};

// Two records, one with a memo: the files every append starts from.
struct Files {
  TempDir dir;
  std::string table = dir.file("T.DBF"), memo = dir.file("T.DBT");
  std::string table_bytes, memo_bytes;
  Files() {
    DbfTable::create(table, tt::sample_fields());
    auto t = DbfTable::open(table, OpenMode::Exclusive);
    for (const char* name : {"FIRST", "SECOND"}) {
      t->append_blank();
      t->replace(0, Value::character(name));
    }
    t->replace(4, Value::memo("the second record's memo"));
    t->close();
    table_bytes = tt::read_all(table);
    memo_bytes = tt::read_all(memo);
  }
  void restore() const {
    tt::write_all(table, table_bytes);
    tt::write_all(memo, memo_bytes);
  }
};

std::string long_memo() { return std::string(700, 'm'); }  // two blocks

void append_with_memo(DbfTable& t) {
  AppendBatch batch(t);
  std::string r;
  batch.blank(r);
  batch.set(r, 0, Value::character("THIRD"));
  batch.set(r, 4, Value::memo(long_memo()));
  batch.add(r);
  batch.finish();
}

// The appends, each on a table opened shared.
const struct {
  const char* what;
  std::function<void(DbfTable&)> run;
  bool observed;
} kAppends[] = {
    {"a blank record", [](DbfTable& t) { ASSERT_TRUE(t.append_blank()); }, true},
    {"a memo of a record",
     [](DbfTable& t) {
       t.load(1);
       ASSERT_TRUE(t.lock_record());
       t.replace(4, Value::memo(long_memo()));
     },
     false},
    {"a block of two records",
     [](DbfTable& t) {
       AppendBatch batch(t);
       std::string r;
       for (const char* name : {"THIRD", "FOURTH"}) {
         batch.blank(r);
         batch.set(r, 0, Value::character(name));
         batch.add(r);
       }
       batch.finish();
     },
     false},
    {"a record with a memo in a batch", [](DbfTable& t) { append_with_memo(t); }, false},
    {"an observed record with a memo", [](DbfTable& t) { append_with_memo(t); }, true},
};

// The files an append writes, in the order it writes them (the close after it not counted).
std::vector<std::string> writes_of(const Files& f, const std::function<void(DbfTable&)>& run) {
  std::vector<std::string> paths;
  auto t = DbfTable::open(f.table, OpenMode::Shared);
  set_os_fault_hook([&](OsOp op, const std::string& p) {
    if (op == OsOp::Write) paths.push_back(p);
    return 0;
  });
  run(*t);
  set_os_fault_hook(nullptr);
  return paths;
}

TEST(AppendUndo, AFailedWriteLeavesTheFileAsItWas) {
  Files f;
  int points = 0;
  for (const auto& append : kAppends) {
    f.restore();
    const std::vector<std::string> writes = writes_of(f, append.run);
    for (std::size_t k = 0; k < writes.size(); ++k) {
      if (writes[k] == f.table && append.what == std::string("a memo of a record"))
        continue;  // a field written in place: not an append
      for (const std::size_t through : {0, 1, 9, 100000}) {
        f.restore();
        EventLog log;
        std::size_t n = 0;
        {
          auto t = DbfTable::open(f.table, OpenMode::Shared);
          if (append.observed) t->set_observer(&log);
          set_os_fault_hook([&](OsOp op, const std::string&) {
            return op == OsOp::Write && n++ == k ? OsFault::short_write(through, ENOSPC)
                                                 : OsFault();
          });
          EXPECT_THROW(append.run(*t), Fault) << append.what << ", write " << k + 1;
          set_os_fault_hook(nullptr);
          t->set_observer(nullptr);
        }
        const std::string where = std::string(append.what) + ", write " + std::to_string(k + 1) +
                                  " of " + writes[k] + " with " + std::to_string(through) +
                                  " bytes through";
        ++points;
        const bool memo_write = writes[k] == f.memo;
        // A table write failing may leave the memo it points at as unused blocks.
        EXPECT_TRUE(tt::read_all(writes[k]) == (memo_write ? f.memo_bytes : f.table_bytes))
            << where;
        EXPECT_TRUE(tt::read_all(f.table) == f.table_bytes) << where;
        EXPECT_EQ(check_table(f.table), "") << where;
        if (append.observed) {  // a memo write fails before the record is shown
          EXPECT_EQ(log.last, memo_write ? "" : "abandoned") << where;
        }
      }
    }
  }
  std::printf("%d full-disk points, each leaving the file as it was\n", points);
}

}  // namespace
}  // namespace qv
