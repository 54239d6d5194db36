// expr_table_bench.cpp: conditions evaluated over a real 1,000,000-record .DBF through the
// work areas, next to the bare scan of the same table in the same run.
//
// The table has the ~100-byte records of the engine benchmark (ID, NAME C(40), CITY C(20),
// BALANCE N(12,2), SINCE, ACTIVE, CODE) with names, cities and dates that vary. Each run
// times, one after the other on the same open table:
//   the bare scan:  go top, skip to the end, DELETED() read per record;
//   the condition:  the same scan with the compiled condition evaluated per record.
// Reported: scan_ms, with_condition_ms, eval_ms (the difference: what evaluating costs) and
// eval_over_scan (target: below 1, evaluation cheaper than the scan itself), and matches.
// Arguments: the condition (0: NAME = 'SMITH' .AND. BALANCE > 100, 1: 'ON' $ UPPER(CITY)
// .OR. YEAR(SINCE) < 1990); 0 for an exclusive open, 1 for a shared one.
// Run: build/bench/expr_table_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "bench_support.h"
#include "dbf_header.h"
#include "expression.h"
#include "table_context.h"
#include "table_file.h"
#include "work_areas.h"

namespace qv {
namespace {

const auto kRecords = static_cast<std::uint32_t>(bench_size(1'000'000));

const std::vector<FieldInfo> kFields = {{"ID", 'N', 8, 0, 0},    {"NAME", 'C', 40, 0, 0},
                                        {"CITY", 'C', 20, 0, 0}, {"BALANCE", 'N', 12, 2, 0},
                                        {"SINCE", 'D', 8, 0, 0}, {"ACTIVE", 'L', 1, 0, 0},
                                        {"CODE", 'C', 10, 0, 0}};  // 1 + 99 = 100 bytes

const char* const kConditions[] = {"NAME = 'SMITH' .AND. BALANCE > 100",
                                   "'ON' $ UPPER(CITY) .OR. YEAR(SINCE) < 1990"};

std::string generate() {
  const std::string path = scratch().file("T.DBF");
  if (std::filesystem::exists(path)) return path;
  const char* names[] = {"SMITH",  "JONES",  "BROWN", "TAYLOR",
                         "WILSON", "MILLER", "DAVIS", "GARCIA"};
  const char* cities[] = {"Boston", "London", "Toronto", "Lyon", "Oslo", "Madrid", "Austin"};
  std::mt19937 next(12345);
  write_table(path, kFields, kRecords, [&](std::uint32_t i, char* rec, std::size_t size) {
    const char* name = names[next() % 8];
    const char* city = cities[next() % 7];
    const double balance = static_cast<double>(next() % 200000) / 100.0;
    const auto year = static_cast<unsigned>(1970 + next() % 50);
    const auto month = static_cast<unsigned>(1 + next() % 12);
    const auto day = static_cast<unsigned>(1 + next() % 28);
    std::snprintf(rec, size, " %8u%-40s%-20s%12.2f%04u%02u%02u%c%-10s", i, name, city, balance,
                  year, month, day, (i & 1) ? 'T' : 'F', "CODE");
  });
  return path;
}

void BM_ConditionAgainstScan(benchmark::State& state) {
  const char* text = kConditions[state.range(0)];
  const bool shared = state.range(1) != 0;
  const std::string path = generate();
  WorkAreas areas;
  if (!areas.use(path, shared ? OpenMode::Shared : OpenMode::Exclusive)) {
    state.SkipWithError("table refused");
    return;
  }
  WorkArea& a = areas.current();
  TableContext context(areas);
  const Expression condition = Expression::compile(text, context);
  double scan = 0, with_condition = 0;
  std::size_t matches = 0;
  for (auto _ : state) {
    {
      const auto t0 = std::chrono::steady_clock::now();
      WorkArea::Scan guard(a);
      std::size_t deleted = 0;
      for (a.go_top(); !a.eof(); a.skip()) deleted += a.deleted();
      benchmark::DoNotOptimize(deleted);
      scan += seconds_since(t0);
    }
    {
      const auto t0 = std::chrono::steady_clock::now();
      WorkArea::Scan guard(a);
      matches = 0;
      for (a.go_top(); !a.eof(); a.skip()) matches += condition.evaluate_condition();
      with_condition += seconds_since(t0);
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["scan_ms"] = scan * 1000 / n;
  state.counters["with_condition_ms"] = with_condition * 1000 / n;
  state.counters["eval_ms"] = (with_condition - scan) * 1000 / n;
  state.counters["eval_over_scan"] = (with_condition - scan) / scan;
  state.counters["matches"] = static_cast<double>(matches);
  state.SetLabel(std::string(text) + (shared ? " (shared)" : " (exclusive)"));
}

BENCHMARK(BM_ConditionAgainstScan)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
