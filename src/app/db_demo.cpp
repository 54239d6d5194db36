// db_demo.cpp: quorvel-db demo DIR — sample tables for trying the editor.
//
// CUSTOMER.DBF (+ CUSTOMER.DBT): 300 customers with C, N with decimals, D, L and M fields,
// every seventh marked deleted; ORDERS.DBF: 800 orders of those customers; EMPTY.DBF: the
// customer fields and no records; CUSTNAME.NTX (NAME) over the customers and ORDCUST.NTX
// (CUSTNO) over the orders, built by the engine's own index build. The data are the same on
// every run (a fixed generator). The records of each table are written through one
// AppendBatch: a few blocks and their syncs, not two syncs a record.
// Invariant: demo writes into a directory that holds none of its files; when DIR holds one
// of them under any spelling (as the program matches names, without regard to case), or
// anything else by that name, it is refused with their names and nothing is written.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "append_batch.h"
#include "db_commands.h"
#include "dbf_header.h"
#include "dbf_table.h"
#include "fault.h"
#include "index_order.h"
#include "os_files.h"
#include "work_areas.h"

namespace qv {
namespace {

// A linear congruential generator with a fixed start. Each table builder makes its own, so a
// change to the draws for customers leaves the orders as they were, while an added or removed draw
// shifts all later values of the same table.
class Generator {
 public:
  // Gives 0 to below - 1; below must not be 0, as it is the divisor. The 64-bit product wraps by
  // the rules of unsigned arithmetic, and the shift keeps the upper 31 bits because the low bits
  // of such a generator repeat after short periods.
  std::uint32_t next(std::uint32_t below) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>((state_ >> 33) % below);
  }
  // N comes from the array itself, so a list can grow without a count to update, though its new
  // length changes which entries are picked.
  template <std::size_t N>
  const char* pick(const char* const (&list)[N]) {
    return list[next(N)];
  }

 private:
  std::uint64_t state_ = 20261222;
};

// 16 first names and 14 last names make 224 pairs, so 300 customers must share some, and the index
// on NAME holds equal keys.
const char* const kFirst[] = {"ANNA", "BRUNO", "CLARA", "DAVID", "EVA",   "FELIX", "GRETA", "HUGO",
                              "IRIS", "JONAS", "KARIN", "LUKAS", "MARTA", "NILS",  "OLGA",  "PAUL"};
const char* const kLast[] = {"ADLER",    "BERGER", "CARSTENS", "DORN",  "EBERT", "FISCHER", "GRAF",
                             "HOFFMANN", "JANSEN", "KELLER",   "LANGE", "MEYER", "NOWAK",   "OTTO"};
const char* const kCity[] = {"BREMEN",  "DRESDEN", "ESSEN",    "HAMBURG", "KIEL",
                             "LEIPZIG", "MAINZ",   "MUENSTER", "ROSTOCK", "ULM"};
const char* const kItem[] = {"PAPER A4",  "TONER BLACK", "STAPLER",   "FOLDERS", "PENS BLUE",
                             "DESK LAMP", "CHAIR",       "ENVELOPES", "LABELS",  "CALCULATOR"};
const char* const kNote[] = {"Prefers delivery in the morning.", "Pays by invoice, 30 days.",
                             "Call before delivery.\r\nSecond entrance, back yard.",
                             "Long-standing customer; ask about the new catalogue."};

// Years run from from_year to from_year + years - 1: 1985 and 40 give 1985 to 2024. Days stop at
// 28, which every month has.
Date day(Generator& g, int from_year, int years) {
  return Date::from_ymd(from_year + static_cast<int>(g.next(years)),
                        1 + static_cast<int>(g.next(12)), 1 + static_cast<int>(g.next(28)));
}

void customers(const std::string& path, bool with_records) {
  DbfTable::create(path,
                   {{"CUSTNO", 'N', 5, 0, 0},
                    {"NAME", 'C', 25, 0, 0},
                    {"CITY", 'C', 15, 0, 0},
                    {"BALANCE", 'N', 10, 2, 0},
                    {"SINCE", 'D', 8, 0, 0},
                    {"ACTIVE", 'L', 1, 0, 0},
                    {"NOTES", 'M', 10, 0, 0}},
                   0x01);
  if (!with_records) return;
  auto t = DbfTable::open(path, OpenMode::Exclusive);
  AppendBatch batch(*t);
  Generator g;
  std::string r;
  for (int i = 1; i <= 300; ++i) {
    batch.blank(r);
    batch.set(r, 0, Value::number(i));
    batch.set(r, 1, Value::character(std::string(g.pick(kFirst)) + " " + g.pick(kLast)));
    batch.set(r, 2, Value::character(g.pick(kCity)));
    batch.set(r, 3, Value::number((static_cast<double>(g.next(2000000)) - 300000) / 100.0, 10, 2));
    batch.set(r, 4, Value::date(day(g, 1985, 40)));
    batch.set(r, 5, Value::logical(g.next(4) != 0));
    if (g.next(3) == 0) batch.set(r, 6, Value::memo(g.pick(kNote)));
    if (i % 7 == 0) r[0] = '*';
    batch.add(r);
  }
  batch.finish();
}

void orders(const std::string& path) {
  DbfTable::create(path,
                   {{"ORDERNO", 'N', 6, 0, 0},
                    {"CUSTNO", 'N', 5, 0, 0},
                    {"ORDERED", 'D', 8, 0, 0},
                    {"ITEM", 'C', 20, 0, 0},
                    {"QTY", 'N', 4, 0, 0},
                    {"AMOUNT", 'N', 9, 2, 0},
                    {"SHIPPED", 'L', 1, 0, 0}},
                   0x01);
  auto t = DbfTable::open(path, OpenMode::Exclusive);
  AppendBatch batch(*t);
  Generator g;
  std::string r;
  for (int i = 1; i <= 800; ++i) {
    batch.blank(r);
    batch.set(r, 0, Value::number(100000 + i));
    batch.set(r, 1, Value::number(1 + g.next(300)));
    batch.set(r, 2, Value::date(day(g, 2020, 7)));
    batch.set(r, 3, Value::character(g.pick(kItem)));
    batch.set(r, 4, Value::number(1 + g.next(50)));
    batch.set(r, 5, Value::number(static_cast<double>(g.next(500000)) / 100.0, 9, 2));
    batch.set(r, 6, Value::logical(g.next(3) != 0));
    if (i % 25 == 0) r[0] = '*';
    batch.add(r);
  }
  batch.finish();
}

// Builds `ntx` in `dir` over `table` on `key`; the table is opened shared, as the editor does.
void index(const std::string& dir, const char* table, const char* key, const char* ntx) {
  WorkAreas areas;
  if (!areas.use(dir + table, OpenMode::Shared))
    throw Fault(dir + table + ": in use by another program");
  build_index(areas.current(), key, dir + ntx);
}

const char* const kWritten[] = {"CUSTOMER.DBF", "CUSTOMER.DBT", "ORDERS.DBF", "EMPTY.DBF",
                                "EMPTY.DBT",    "CUSTNAME.NTX", "ORDCUST.NTX"};

// The entries of `dir` (files, links, folders alike) whose names are those of a demo file,
// sorted.
std::vector<std::string> taken_names(const std::string& dir) {
  std::vector<std::string> taken;
  for (const std::string& name : list_directory(dir))
    for (const char* written : kWritten)
      if (equal_ignoring_case(name, written)) taken.push_back(name);
  std::sort(taken.begin(), taken.end());
  return taken;
}

}  // namespace

int db_demo(const ParsedLine& line) {
  std::string dir = line.arguments()[0];
  if (!make_directory(dir)) return db_fail(dir + ": cannot create the directory");
  if (dir.back() != '/') dir += '/';
  if (const std::vector<std::string> taken = taken_names(dir); !taken.empty()) {
    std::string names;
    for (const std::string& name : taken) names += (names.empty() ? "" : ", ") + name;
    return db_fail(dir + " already holds " + names + "; demo writes only where none of its " +
                   "files are (nothing written)");
  }
  customers(dir + "CUSTOMER.DBF", true);
  orders(dir + "ORDERS.DBF");
  customers(dir + "EMPTY.DBF", false);
  index(dir, "CUSTOMER.DBF", "NAME", "CUSTNAME.NTX");
  index(dir, "ORDERS.DBF", "CUSTNO", "ORDCUST.NTX");
  const char* d = dir.c_str();
  std::printf("%sCUSTOMER.DBF, %sORDERS.DBF, %sEMPTY.DBF, %sCUSTNAME.NTX, %sORDCUST.NTX written\n",
              d, d, d, d, d);
  return 0;
}

}  // namespace qv
