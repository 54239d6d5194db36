// fault_kind_test.cpp: the kinds of the faults that callers act on, each raised the way the
// program meets it: a condition naming what does not exist or mixing types, an index or memo
// lock another station keeps, a damaged header, a failed write through the fault hook.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ostream>

#include "expression.h"
#include "fault.h"
#include "index_order.h"
#include "ntx_index.h"
#include "ofd_lock.h"
#include "os_clock.h"
#include "os_fault_hook.h"
#include "record_context.h"
#include "table_test_util.h"
#include "temp_dir.h"
#include "work_areas.h"

namespace qv {

void PrintTo(FaultKind kind, std::ostream* out) { *out << "FaultKind " << static_cast<int>(kind); }

namespace {

// A table of one record with a memo field, and an index over NAME.
struct Scene {
  test::TempDir dir;
  std::string table = dir.file("T.DBF"), index = dir.file("NAMES.NTX");
  Scene() {
    DbfTable::create(table, tt::sample_fields());
    WorkAreas areas;
    EXPECT_TRUE(areas.use(table, OpenMode::Exclusive));
    EXPECT_TRUE(areas.append_blank());
    build_index(areas.current(), "NAME", index);
  }
};

// Compiles and evaluates `condition` over the scene's first record.
void evaluate(Scene& s, const std::string& condition) {
  auto t = DbfTable::open(s.table, OpenMode::Shared);
  t->load(1);
  RecordContext context(*t);
  Expression::compile(condition, context).evaluate();
}

// Changes NAME of the first record under the record lock, with the index open and `clock`
// the table's.
void rename_first(Scene& s, OsClock& clock) {
  WorkAreas areas;
  ASSERT_TRUE(areas.use(s.table, OpenMode::Shared));
  areas.current().table().set_clock(clock);
  open_index(areas.current(), s.index);
  index_order(areas.current())->set_busy_timeout_ms(10);
  areas.current().go_to(1);
  ASSERT_TRUE(areas.current().lock_record());
  areas.current().replace("NAME", Value::character("CHANGED"));
}

void write_memo(Scene& s, OsClock& clock) {
  auto t = DbfTable::open(s.table, OpenMode::Shared);
  t->set_clock(clock);
  t->load(1);
  ASSERT_TRUE(t->lock_record());
  t->replace(4, Value::memo("text"));
}

struct Case {
  const char* what;
  FaultKind kind;
  std::function<void(Scene&)> run;
};

TEST(FaultKind, TheFaultsCallersActOnCarryTheirKind) {
  const Case cases[] = {
      {"a condition naming no field or variable", FaultKind::UnknownName,
       [](Scene& s) { evaluate(s, "NOSUCH > 1"); }},
      {"a condition naming a field of an alias not open", FaultKind::UnknownName,
       [](Scene& s) { evaluate(s, "B->NAME = 'X'"); }},
      {"a condition naming no function", FaultKind::UnknownName,
       [](Scene& s) { evaluate(s, "NOSUCH(NAME)"); }},
      {"a condition adding a number to text", FaultKind::Type,
       [](Scene& s) { evaluate(s, "NAME + 1 = 'X'"); }},
      {"a condition that does not parse", FaultKind::Syntax,
       [](Scene& s) { evaluate(s, "NAME = "); }},
      {"a key change while another station holds the index lock", FaultKind::Busy,
       [](Scene& s) {
         NtxIndex holder(s.index, NtxUse::Shared);
         ASSERT_EQ(holder.reserve(), ChangeResult::Done);
         VirtualOsClock clock;
         rename_first(s, clock);
       }},
      {"a memo write while another station holds the allocation lock", FaultKind::Busy,
       [](Scene& s) {
         TableFile other = TableFile::open_existing(s.dir.file("T.DBT"), true);
         ASSERT_TRUE(try_lock(other.fd(), 1000000000, 1, LockKind::Exclusive, other.name()));
         VirtualOsClock clock;
         write_memo(s, clock);
       }},
      {"a header whose field type is a control byte", FaultKind::Damaged,
       [](Scene& s) {
         std::string bytes = tt::read_all(s.table);
         bytes[32 + 11] = '\x01';
         tt::write_all(s.table, bytes);
         DbfTable::open(s.table, OpenMode::Shared);
       }},
      {"a change to a table with a field type of another program", FaultKind::ReadOnly,
       [](Scene& s) {
         std::string bytes = tt::read_all(s.table);
         bytes[32 + 11] = 'G';
         tt::write_all(s.table, bytes);
         auto t = DbfTable::open(s.table, OpenMode::Exclusive);
         t->load(1);
         t->set_deleted(true);
       }},
      {"an index write the system fails", FaultKind::Io,
       [](Scene& s) {
         set_os_fault_hook([](OsOp op, const std::string&) { return op == OsOp::Write ? EIO : 0; });
         VirtualOsClock clock;
         rename_first(s, clock);
       }},
  };
  for (const Case& c : cases) {
    Scene s;
    try {
      c.run(s);
      ADD_FAILURE() << c.what << ": no fault";
    } catch (const Fault& f) { EXPECT_EQ(f.kind(), c.kind) << c.what << ": " << f.message(); }
    set_os_fault_hook(nullptr);
  }
}

}  // namespace
}  // namespace qv
