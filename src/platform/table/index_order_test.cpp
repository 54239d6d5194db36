// Tests of an area's index: build, open, key types, seek, ordered navigation, and the index
// following every change of its table (replace, append, transfers, pack, zap).
#include "index_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <numeric>
#include <span>
#include <tuple>

#include "fault.h"
#include "ntx_index.h"
#include "ntx_test_util.h"
#include "os_clock.h"
#include "table_check.h"
#include "table_test_util.h"
#include "table_transfer.h"
#include "temp_dir.h"

namespace qv {
namespace {

using test::TempDir;

struct Row {
  std::string name;
  double qty;
  std::string since;  // YYYYMMDD
  bool deleted = false;
};

std::vector<FieldInfo> fields() {
  return {{"NAME", 'C', 10, 0, 0}, {"QTY", 'N', 7, 2, 0}, {"SINCE", 'D', 8, 0, 0}};
}

void write_table(const std::string& path, const std::vector<Row>& rows) {
  DbfTable::create(path, fields());
  auto t = DbfTable::open(path, OpenMode::Exclusive);
  for (const Row& r : rows) {
    t->append_blank();
    t->replace(0, Value::character(r.name));
    t->replace(1, Value::number(r.qty));
    t->replace(2, Value::date(Date::from_dbf(r.since)));
    if (r.deleted) t->set_deleted(true);
  }
}

const std::vector<Row> kRows = {
    {"SMITH", 12.5, "19870115"},         {"ADAMS", -3, "19991231"},  {"JONES", 0, "19870114"},
    {"SMITH", -12.25, "20010101", true}, {"BAKER", 100, "19700101"}, {"ADAMS", 7.75, "19870115"},
};

// Record numbers in the area's order, by go top and skip.
std::vector<std::uint32_t> walk(WorkArea& a) {
  std::vector<std::uint32_t> out;
  for (a.go_top(); !a.eof(); a.skip()) out.push_back(a.recno());
  return out;
}

std::vector<std::uint32_t> walk_back(WorkArea& a) {
  std::vector<std::uint32_t> out;
  for (a.go_bottom(); !a.bof(); a.skip(-1)) out.push_back(a.recno());
  return out;
}

// The record numbers of kRows ordered by `less` on rows, then record number.
template <class Less>
std::vector<std::uint32_t> model_order(const std::vector<Row>& rows, Less less) {
  std::vector<std::uint32_t> out(rows.size());
  std::iota(out.begin(), out.end(), 1u);
  std::stable_sort(out.begin(), out.end(), [&](std::uint32_t a, std::uint32_t b) {
    return less(rows[a - 1], rows[b - 1]);
  });
  return out;
}

struct IndexOrderTest : ::testing::Test {
  void SetUp() override {
    write_table(dir.file("PEOPLE.DBF"), kRows);
    ASSERT_TRUE(areas.use(dir.file("PEOPLE.DBF"), OpenMode::Exclusive));
  }
  void reopen_shared() {
    areas.close();
    ASSERT_TRUE(areas.use(dir.file("PEOPLE.DBF"), OpenMode::Shared));
  }
  WorkArea& area() { return areas.current(); }
  TempDir dir;
  WorkAreas areas;
};

TEST_F(IndexOrderTest, BuildOrdersEveryRecordByEachKeyType) {
  struct Case {
    const char* key;
    std::vector<std::uint32_t> order;
    std::uint16_t size, decimals;
  } cases[] = {
      {"name", model_order(kRows, [](const Row& a, const Row& b) { return a.name < b.name; }), 10,
       0},
      {"QTY", model_order(kRows, [](const Row& a, const Row& b) { return a.qty < b.qty; }), 7, 2},
      {"SINCE", model_order(kRows, [](const Row& a, const Row& b) { return a.since < b.since; }), 8,
       0},
      {"NAME+DTOS(SINCE)",
       model_order(kRows,
                   [](const Row& a, const Row& b) {
                     return std::tie(a.name, a.since) < std::tie(b.name, b.since);
                   }),
       18, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::uint64_t n = build_index(area(), c.key, dir.file("people"));
    EXPECT_EQ(n, kRows.size());  // the deleted record too
    EXPECT_EQ(index_key(area()), c.key);
    EXPECT_EQ(area().recno(), c.order.front());  // first record in key order current
    EXPECT_EQ(walk(area()), c.order);
    auto back = c.order;
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(walk_back(area()), back);
    // The file read with an independent page walker.
    const auto file = ntx_test::walk_file(dir.file("people.NTX"));
    std::vector<std::uint32_t> recnos;
    for (const auto& e : file.entries) recnos.push_back(e.second);
    EXPECT_EQ(recnos, c.order);
    NtxIndex index(dir.file("people.NTX"), NtxUse::Shared, false);
    EXPECT_EQ(index.key_size(), c.size);
    EXPECT_EQ(index.key_decimals(), c.decimals);
    EXPECT_EQ(check_index(area().table(), dir.file("people.NTX")), "");
  }
}

// An index written for another table names records this one does not have: every move onto
// such an entry is a fault naming the index, never a blank row past the end of the table.
TEST_F(IndexOrderTest, AnIndexOfAnotherTableIsAFaultNamingIt) {
  build_index(area(), "NAME", dir.file("PEOPLE.NTX"));
  write_table(dir.file("FEW.DBF"), {kRows[0], kRows[1], kRows[2]});  // records 1 to 3 only
  ASSERT_TRUE(areas.use(dir.file("FEW.DBF"), OpenMode::Shared));
  const auto fault_of = [&](const std::function<void()>& move) -> std::string {
    try {
      move();
    } catch (const Fault& f) { return f.message(); }
    return "";
  };
  // In NAME order: ADAMS 2, ADAMS 6, BAKER 5, ...: the second step reaches record 6.
  EXPECT_NE(fault_of([&] {
              open_index(area(), dir.file("PEOPLE.NTX"));
              area().skip();
            }).find("PEOPLE.NTX: the index names record 6"),
            std::string::npos);
  EXPECT_NE(fault_of([&] { seek(area(), Value::character("BAKER"), false); }).find("record 5"),
            std::string::npos);
  EXPECT_EQ(fault_of([&] { seek(area(), Value::character("JONES"), false); }), "");
  EXPECT_EQ(area().recno(), 3u);
}

TEST_F(IndexOrderTest, NumericAndDateKeysAreTheirTextForms) {
  build_index(area(), "QTY", dir.file("QTY.NTX"));
  std::vector<std::string> keys;
  for (const auto& e : ntx_test::walk_file(dir.file("QTY.NTX")).entries) keys.push_back(e.first);
  EXPECT_EQ(keys.front(), "-987.74");  // -12.25: nines' complement after the sign
  EXPECT_EQ(keys.back(), "0100.00");
  build_index(area(), "SINCE", dir.file("SINCE.NTX"));
  EXPECT_EQ(ntx_test::walk_file(dir.file("SINCE.NTX")).entries.front().first, "19700101");
}

TEST_F(IndexOrderTest, OpenClosesTheOldIndexAndStandsOnTheFirstKey) {
  build_index(area(), "NAME", dir.file("BYNAME"));
  build_index(area(), "QTY", dir.file("BYQTY"));
  area().go_to(3);
  open_index(area(), dir.file("byname"));  // any letter case, extension added
  EXPECT_EQ(index_key(area()), "NAME");
  EXPECT_EQ(area().recno(), 2u);  // the first ADAMS
  close_indexes(area());
  EXPECT_EQ(index_key(area()), "");
  EXPECT_EQ(walk(area()), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_THROW(open_index(area(), dir.file("NOSUCH")), Fault);
  EXPECT_EQ(index_key(area()), "");
}

TEST_F(IndexOrderTest, SeekTextNumberAndDate) {
  struct Case {
    const char* key;
    Value value;
    bool soft;
    bool found;
    std::uint32_t recno;  // 0: end of file
  } cases[] = {
      {"NAME", Value::character("SMITH"), false, true, 1},
      {"NAME", Value::character("SM"), false, true, 1},  // a key that begins with the text
      {"NAME", Value::character(""), false, true, 2},  // a blank text: the first key
      {"NAME", Value::character("C"), false, false, 0},
      {"NAME", Value::character("C"), true, false, 3},  // soft: the next greater key (JONES)
      {"NAME", Value::character("BAKER"), true, true, 5},
      {"NAME", Value::character("Z"), true, false, 0},  // past every key
      {"NAME", Value::character("SMITHSONIAN"), false, false, 0},  // longer than the key
      {"QTY", Value::number(7.75), false, true, 6},
      {"QTY", Value::number(-3), false, true, 2},
      {"QTY", Value::number(7.7), false, false, 0},  // equal keys only
      {"QTY", Value::number(7.7), true, false, 6},
      {"QTY", Value::number(-100), true, false, 4},  // before every key: the first
      // More decimals than the key holds: no key is equal, whichever way it would round.
      {"QTY", Value::number(7.749), false, false, 0},
      {"QTY", Value::number(7.751), false, false, 0},
      {"QTY", Value::number(7.749), true, false, 6},  // soft: the next greater key, 7.75
      {"QTY", Value::number(7.751), true, false, 1},  // soft: 12.5
      {"QTY", Value::number(-12.251), true, false, 4},  // soft: -12.25
      {"SINCE", Value::date(Date::from_dbf("19870115")), false, true, 1},
      {"SINCE", Value::character("1999"), false, true, 2},
      {"SINCE", Value::date(Date::from_dbf("19870116")), true, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value.display_text() + (c.soft ? " soft" : ""));
    build_index(area(), c.key, dir.file("SEEK"));
    area().go_to(5);
    EXPECT_EQ(seek(area(), c.value, c.soft), c.found);
    EXPECT_EQ(area().found(), c.found);
    EXPECT_EQ(area().eof(), c.recno == 0);
    if (c.recno != 0) { EXPECT_EQ(area().recno(), c.recno); }
  }
  build_index(area(), "NAME", dir.file("SEEK"));
  EXPECT_THROW(seek(area(), Value::number(1), false), Fault);
  close_indexes(area());
  EXPECT_THROW(seek(area(), Value::character("A"), false), Fault);
}

TEST_F(IndexOrderTest, GoToThenSkipContinuesFromThatRecordsPlace) {
  build_index(area(), "NAME", dir.file("N"));
  // Order: ADAMS 2, ADAMS 6, BAKER 5, JONES 3, SMITH 1, SMITH 4.
  area().go_to(6);
  area().skip();
  EXPECT_EQ(area().recno(), 5u);
  area().go_to(1);
  area().skip(-3);
  EXPECT_EQ(area().recno(), 6u);
  area().skip(3);
  EXPECT_EQ(area().recno(), 1u);
  area().skip(10);
  EXPECT_TRUE(area().eof());
  area().skip(-1);
  EXPECT_EQ(area().recno(), 4u);
  area().skip(-100);
  EXPECT_TRUE(area().bof());
  EXPECT_EQ(area().recno(), 2u);
  // After a seek the skip goes on from the record found.
  seek(area(), Value::character("J"), false);
  area().skip();
  EXPECT_EQ(area().recno(), 1u);
}

TEST_F(IndexOrderTest, ReplaceAndAppendMoveTheKeysAtOnce) {
  build_index(area(), "NAME", dir.file("N"));
  area().go_to(2);
  area().replace("NAME", Value::character("ZED"));
  EXPECT_EQ(walk(area()), (std::vector<std::uint32_t>{6, 5, 3, 1, 4, 2}));
  area().go_to(3);
  area().replace("QTY", Value::number(1));  // not a key field: no move
  ASSERT_TRUE(areas.append_blank());  // blank key: first
  EXPECT_EQ(walk(area()).front(), 7u);
  area().go_to(7);
  area().replace("NAME", Value::character("KING"));
  EXPECT_EQ(walk(area()), (std::vector<std::uint32_t>{6, 5, 3, 7, 1, 4, 2}));
  // Blanking a record's key (as the blank-out does) moves it to the front.
  area().go_to(1);
  area().replace("NAME", Value::character(""));
  EXPECT_EQ(walk(area()).front(), 1u);
  EXPECT_EQ(check_index(area().table(), dir.file("N.NTX")), "");
}

TEST_F(IndexOrderTest, SharedChangesUnderLocksReachTheIndex) {
  reopen_shared();
  build_index(area(), "NAME", dir.file("N"));
  area().go_to(4);
  ASSERT_TRUE(area().lock_record());
  area().replace("NAME", Value::character("AARON"));
  area().unlock();
  ASSERT_TRUE(areas.append_blank());
  area().replace("NAME", Value::character("YATES"));
  area().unlock();
  EXPECT_EQ(walk(area()).front(), 4u);
  EXPECT_EQ(walk(area()).back(), 7u);
  EXPECT_EQ(check_index(area().table(), dir.file("N.NTX")), "");
}

TEST_F(IndexOrderTest, TransfersIntoAnIndexedTableAreInTheIndex) {
  write_table(dir.file("MORE.DBF"), {{"CLARK", 1, "19800101"}, {"ABEL", 2, "19800102", true}});
  build_index(area(), "NAME", dir.file("N"));
  const AppendResult r = append_from(areas, dir.file("MORE.DBF"));
  EXPECT_EQ(r.appended, 2u);
  EXPECT_EQ(check_index(area().table(), dir.file("N.NTX")), "");
  EXPECT_EQ(walk(area()).front(), 8u);  // ABEL

  // Copy into a target that has an index open: records copied one by one.
  areas.select(2);
  const std::string target = create_like(areas, areas.area(1).table(), dir.file("COPY"));
  ASSERT_TRUE(areas.use(target, OpenMode::Exclusive));
  build_index(areas.area(2), "NAME", dir.file("COPYN"));
  WorkArea& src = areas.area(1);
  for (src.go_top(); !src.eof(); src.skip()) {
    ASSERT_TRUE(areas.area(2).table().append_blank());
    copy_record(src.table(), areas.area(2).table());
  }
  EXPECT_EQ(check_index(areas.area(2).table(), dir.file("COPYN.NTX")), "");
  EXPECT_EQ(areas.area(2).record_count(), 8u);
}

TEST_F(IndexOrderTest, PackAndZapRebuildTheIndex) {
  build_index(area(), "NAME", dir.file("N"));
  area().pack();
  EXPECT_EQ(area().recno(), 2u);  // first record in key order
  // Record 4 (deleted SMITH) is gone; 5 and 6 moved up to 4 and 5.
  EXPECT_EQ(walk(area()), (std::vector<std::uint32_t>{2, 5, 4, 3, 1}));
  EXPECT_EQ(check_index(area().table(), dir.file("N.NTX")), "");
  area().zap();
  EXPECT_TRUE(area().eof());
  EXPECT_EQ(ntx_test::walk_file(dir.file("N.NTX")).entries.size(), 0u);
  ASSERT_TRUE(areas.append_blank());
  EXPECT_EQ(check_index(area().table(), dir.file("N.NTX")), "");
}

TEST_F(IndexOrderTest, BuildRefusesAFileThatAnotherAreaOrStationHasOpen) {
  reopen_shared();
  build_index(area(), "NAME", dir.file("N"));
  areas.select(2);
  ASSERT_TRUE(areas.use(dir.file("PEOPLE.DBF"), OpenMode::Shared, "SECOND"));
  EXPECT_THROW(build_index(areas.current(), "QTY", dir.file("N")), Fault);
  areas.select(1);
  // Another station (its own work areas) holding the index open.
  WorkAreas station;
  ASSERT_TRUE(station.use(dir.file("PEOPLE.DBF"), OpenMode::Shared));
  open_index(station.current(), dir.file("N"));
  close_indexes(area());
  EXPECT_THROW(build_index(area(), "QTY", dir.file("N")), Fault);
  station.close_all();
  EXPECT_NO_THROW(build_index(area(), "QTY", dir.file("N")));
  EXPECT_EQ(index_key(area()), "QTY");
}

// Runs `change`, which must fault with a message that contains `message`.
void expect_fault(const std::function<void()>& change, const std::string& message) {
  try {
    change();
    ADD_FAILURE() << "no fault";
  } catch (const Fault& f) {
    EXPECT_NE(std::string(f.message()).find(message), std::string::npos) << f.message();
  }
}

// Another station in the middle of an index change keeps the index lock: a change of a key
// faults before the table is written, so the table and its index still agree.
TEST_F(IndexOrderTest, ABusyIndexStopsAKeyChangeBeforeTheTableIsWritten) {
  reopen_shared();
  VirtualOsClock clock;
  area().table().set_clock(clock);
  build_index(area(), "NAME", dir.file("N"));
  const std::string table = dir.file("PEOPLE.DBF"), index = dir.file("N.NTX");
  const std::string before = tt::read_all(table);
  {
    NtxIndex other(index, NtxUse::Shared);
    ASSERT_EQ(other.reserve(), ChangeResult::Done);
    area().go_to(2);
    ASSERT_TRUE(area().lock_record());
    expect_fault([&] { area().replace("NAME", Value::character("MOVED")); }, "index busy");
    EXPECT_EQ(clock.slept_ms(), 2000);  // two seconds of trying first
    EXPECT_EQ(area().field("NAME").text(), "ADAMS     ");  // the buffer as it was
    area().replace("QTY", Value::number(5));  // not in the key: needs no index lock
    area().replace("QTY", Value::number(-3));
    area().unlock();
    expect_fault([&] { areas.append_blank(); }, "index busy");
    EXPECT_EQ(clock.slept_ms(), 4000);
    EXPECT_EQ(area().recno(), 2u);
    EXPECT_EQ(tt::read_all(table), before);
    other.cancel_reservation();
  }
  EXPECT_EQ(check_index(area().table(), index), "");

  // Free again: another station appends the record that was refused here (no lock was
  // left on it) and both changes go through, into the index.
  WorkAreas station;
  ASSERT_TRUE(station.use(table, OpenMode::Shared));
  open_index(station.current(), index);
  ASSERT_TRUE(station.append_blank());
  EXPECT_EQ(station.current().recno(), 7u);
  station.current().unlock();
  area().go_to(2);
  ASSERT_TRUE(area().lock_record());
  area().replace("NAME", Value::character("MOVED"));
  area().unlock();
  EXPECT_EQ(walk(area()).front(), 7u);
  EXPECT_EQ(walk(area())[4], 2u);
  EXPECT_EQ(check_index(area().table(), index), "");
}

// A key that cannot be computed on the record as it would be written stops the change with
// the table unchanged and the index lock free.
TEST_F(IndexOrderTest, AKeyThatCannotBeComputedStopsTheChangeBeforeTheTableIsWritten) {
  reopen_shared();
  FunctionRegistry functions;
  functions.add("CHECKED", [](std::span<CallArg> args) {
    const std::string name = args[0].value.text();
    if (name.rfind("BAD", 0) == 0 || name.find_first_not_of(' ') == std::string::npos)
      throw Fault("no key for '" + name + "'");
    return args[0].value;
  });
  build_index(area(), "CHECKED(NAME)", dir.file("K"), &functions);
  const std::string table = dir.file("PEOPLE.DBF"), index = dir.file("K.NTX");
  const std::string before = tt::read_all(table);
  area().go_to(3);
  ASSERT_TRUE(area().lock_record());
  expect_fault([&] { area().replace("NAME", Value::character("BADGER")); }, "no key for 'BADGER");
  EXPECT_EQ(area().field("NAME").text(), "JONES     ");
  expect_fault([&] { areas.append_blank(); }, "no key for '  ");
  EXPECT_EQ(tt::read_all(table), before);
  EXPECT_EQ(check_index(area().table(), index, &functions), "");
  NtxIndex other(index, NtxUse::Shared);
  EXPECT_EQ(other.reserve(), ChangeResult::Done) << "the index lock was left held";
  other.cancel_reservation();
}

TEST_F(IndexOrderTest, BadKeysAndDamagedFilesFault) {
  EXPECT_THROW(build_index(area(), "", dir.file("E")), Fault);
  EXPECT_THROW(build_index(area(), "NOFIELD", dir.file("E")), Fault);
  EXPECT_THROW(build_index(area(), "NAME + 1", dir.file("E")), Fault);
  build_index(area(), "NAME", dir.file("D"));
  close_indexes(area());
  auto bytes = ntx_test::read_bytes(dir.file("D.NTX"));
  ntx_test::set32(bytes, 4, 999 * 1024);  // root past the end
  ntx_test::write_bytes(dir.file("D.NTX"), bytes);
  try {
    open_index(area(), dir.file("D.NTX"));
    FAIL() << "no fault";
  } catch (const Fault& f) {
    EXPECT_NE(std::string(f.message()).find("D.NTX"), std::string::npos) << f.message();
  }
}

}  // namespace
}  // namespace qv
