// browse_bench.cpp: PgDn and PgUp through the browse control over big tables.
//
// A table of ~100-byte records is generated in a temporary directory and browsed through
// the headless console with the program's window (rows 3 to 22, 17 data rows, seven
// columns). Each run plays 10,000 keys, 5,000 PgDn then 5,000 PgUp, one key per key wait,
// so that the user function gets its idle call after every key, as it does when a user
// types; the idle call draws a status line (record number and count), like the program's.
// Reported:
//   us_per_key   wall time per key, reading, evaluating and drawing the 17 rows included
//                (target: under 1000)
// Arguments: records in the table (100,000 against 1,000,000: the time per key must not grow
// with the table); 0 for a shared open (every record read from the file), 1 for an
// exclusive one; 0 for record order, 1 for the order of an .NTX index on NAME, whose keys
// ("CUSTOMER NUMBER 1", "CUSTOMER NUMBER 10", ...) do not follow the record numbers; 0 for
// the customer table, 1 for the 77-byte people table of people_data.h (shared, record
// order, at 1,000,000 records and, with QUORVEL_BENCH_BIG, 10,000,000: target 50 us). With
// QUORVEL_BENCH_BIG the customer table in index order at 10,000,000 records too.
//
// The index order is the work area's own index (open_index) over the file written here.
//
// BM_BrowseFilteredScreen: the screens of a filter, and BM_SortBuild: the sort of S, below.
//
// Run: build/bench/browse_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "people_data.h"
#include "sort_order.h"
#include "browse_control.h"
#include "dbf_header.h"
#include "expression.h"
#include "headless.h"
#include "index_order.h"
#include "keys.h"
#include "ntx_build.h"
#include "table_context.h"
#include "table_file.h"
#include "value.h"
#include "work_areas.h"

namespace qv {
namespace {

// A table of n records.
std::string generate(std::uint32_t n) {
  return write_customer_table(scratch().file("B" + std::to_string(n) + ".DBF"), n, false);
}

// Writes NAME.NTX for the table of n records: keys are the NAME field's 40 bytes.
std::string generate_index(std::uint32_t n) {
  const std::string path = scratch().file("B" + std::to_string(n) + ".NTX");
  if (std::filesystem::exists(path)) return path;
  NtxKeyList pairs(40);
  pairs.reserve(n);
  char key[48];
  for (std::uint32_t i = 1; i <= n; ++i) {
    std::snprintf(key, sizeof key, "%-40s", ("CUSTOMER NUMBER " + std::to_string(i)).c_str());
    pairs.add(std::string_view(key, 40), i);
  }
  NtxBuildOptions options;
  options.key_expression = "NAME";
  build_ntx(path, options, pairs);
  return path;
}

constexpr int kKeys = 10000;

void BM_BrowsePaging(benchmark::State& state) {
  const auto records = static_cast<std::uint32_t>(state.range(0));
  const bool exclusive = state.range(1) != 0;
  const bool indexed = state.range(2) != 0;
  const bool people = state.range(3) != 0;
  const std::string path =
      people
          ? write_people_table(scratch().file("PEOPLE" + std::to_string(records) + ".DBF"), records)
          : generate(records);
  WorkAreas areas;
  if (!areas.use(path, exclusive ? OpenMode::Exclusive : OpenMode::Shared)) {
    state.SkipWithError("table refused");
    return;
  }
  if (indexed) open_index(areas.current(), generate_index(records));
  TableContext ctx(areas);
  BrowseSetup setup{3, 1, 22, 79, {}, {}, {}, "\xCD", "\xBA", "\xCD"};
  for (const auto& f : people ? kPeopleFields : kCustomerFields) setup.columns.push_back(f.name);
  setup.headings = setup.columns;

  double seconds = 0;
  std::uint32_t last_recno = 0;
  for (auto _ : state) {
    areas.current().go_top();
    Headless h;
    h.console().set_colour("w+/b,w+/r+");
    for (int i = 0; i < kKeys; ++i) h.keys({i < kKeys / 2 ? K_PGDN : K_PGUP});
    h.keys({K_ESC});
    WorkArea& area = areas.current();
    const auto start = std::chrono::steady_clock::now();
    h.run([&] {
      dbedit(h.console(), area, {&ctx, nullptr, nullptr}, setup, [&](int mode, int) {
        if (mode == kBrowseKey) return BrowseResult::End;
        h.console().say(24, 48, Value::number(area.recno()), "999,999");
        h.console().say(24, 56, Value::number(area.record_count()), "999,999");
        return BrowseResult::Continue;
      });
    });
    seconds += seconds_since(start);
    last_recno = area.recno();
  }
  if (last_recno != 1) state.SkipWithError("the PgUp keys did not come back to the first record");
  state.counters["us_per_key"] =
      seconds * 1e6 / (static_cast<double>(state.iterations()) * (kKeys + 1));
}

// A screenful under a filter that holds for one record in 1,000 (MOD(ID,1000) = 0): the
// first screen and then PgDn, each screen 17 records shown out of ~17,000 passed over, in a
// shared open (every record read from the file). Reported: ms_per_screen (target: a blink,
// under 100), and x_read, that time against a read of the same records' bytes alone
// (read_records, the floor of any scan), measured in the same run.
void BM_BrowseFilteredScreen(benchmark::State& state) {
  const auto records = static_cast<std::uint32_t>(state.range(0));
  const std::string path = generate(records);
  WorkAreas areas;
  if (!areas.use(path, OpenMode::Shared)) {
    state.SkipWithError("table refused");
    return;
  }
  TableContext ctx(areas);
  WorkArea& area = areas.current();
  const Expression condition = Expression::compile("MOD(ID,1000) = 0", ctx);
  area.set_filter([&condition] { return condition.evaluate_condition(); });
  BrowseSetup setup{3, 1, 22, 79, {}, {}, {}, "\xCD", "\xBA", "\xCD"};
  for (const auto& f : kCustomerFields) setup.columns.push_back(f.name);
  setup.headings = setup.columns;
  // Short of the last screen, whose PgDn would pass over the rest of the table.
  const int pages = std::max(0, static_cast<int>(records / 1000 / 17) - 1);
  double seconds = 0;
  std::uint32_t last_recno = 0;
  for (auto _ : state) {
    area.go_top();
    Headless h;
    h.console().set_colour("w+/b,w+/r+");
    for (int i = 0; i < pages; ++i) h.keys({K_PGDN});
    h.keys({K_ESC});
    const auto start = std::chrono::steady_clock::now();
    h.run([&] {
      dbedit(h.console(), area, {&ctx, nullptr, nullptr}, setup, [&](int mode, int) {
        return mode == kBrowseKey ? BrowseResult::End : BrowseResult::Continue;
      });
    });
    seconds += seconds_since(start);
    last_recno = area.recno();
  }
  if (last_recno == 0 || last_recno % 1000 != 0) state.SkipWithError("a row the filter hides");
  // The records the screens passed over: up to the last row of the last screen.
  const std::uint32_t passed =
      std::min(records, (static_cast<std::uint32_t>(pages) + 1) * 17 * 1000);
  std::string block;
  const auto start = std::chrono::steady_clock::now();
  for (std::uint32_t first = 1; first <= passed; first += 4096)
    area.table().read_records(first, std::min<std::uint32_t>(4096, passed - first + 1), block);
  const double read = seconds_since(start);
  const double per_screen = seconds / (static_cast<double>(state.iterations()) * (pages + 1));
  state.counters["ms_per_screen"] = per_screen * 1e3;
  state.counters["x_read"] = read > 0 ? per_screen / (read / (pages + 1)) : 0;
}

BENCHMARK(BM_BrowseFilteredScreen)
    ->Arg(bench_size(1000000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// S on a column of 1,000,000 records: the sort built in memory from the NAME field (40
// bytes, whose order is not the records'), in a shared open. Reported: ms_build, and
// x_read, the build against a read of every record's bytes alone in the same run; the same
// reread follows every change of the table while the sort orders the browse.
void BM_SortBuild(benchmark::State& state) {
  const auto records = static_cast<std::uint32_t>(state.range(0));
  WorkAreas areas;
  if (!areas.use(generate(records), OpenMode::Shared)) {
    state.SkipWithError("table refused");
    return;
  }
  DbfTable& table = areas.current().table();
  double seconds = 0;
  std::uint32_t first = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    SortOrder order(table, 1, false);
    seconds += seconds_since(start);
    first = order.first(table);
  }
  // "CUSTOMER NUMBER 1" comes first, then "CUSTOMER NUMBER 10".
  if (first != 1) state.SkipWithError("the sort does not start with the smallest name");
  std::string block;
  const auto start = std::chrono::steady_clock::now();
  for (std::uint32_t r = 1; r <= records; r += 4096)
    table.read_records(r, std::min<std::uint32_t>(4096, records - r + 1), block);
  const double read = seconds_since(start);
  const double per = seconds / static_cast<double>(state.iterations());
  state.counters["ms_build"] = per * 1e3;
  state.counters["x_read"] = read > 0 ? per / read : 0;
}

BENCHMARK(BM_SortBuild)->Arg(bench_size(1000000))->Unit(benchmark::kMillisecond)->UseRealTime();

void people_tables(benchmark::internal::Benchmark* b) {
  for (const std::int64_t n : people_sizes()) b->Args({n, 0, 0, 1});
  if (std::getenv("QUORVEL_BENCH_BIG")) b->Args({bench_size(10000000), 0, 1, 0});
}

BENCHMARK(BM_BrowsePaging)
    ->Args({bench_size(100000), 0, 0, 0})
    ->Args({bench_size(1000000), 0, 0, 0})
    ->Args({bench_size(1000000), 1, 0, 0})
    ->Args({bench_size(100000), 0, 1, 0})
    ->Args({bench_size(1000000), 0, 1, 0})
    ->Apply(people_tables)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
