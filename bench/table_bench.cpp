// table_bench.cpp: the table engine against a plain copy of the same file.
//
// Tables of ~100-byte records are generated in a temporary directory. Each benchmark also
// times `cp` of the table it works on, in the same run, and reports:
//   x_cp         the benchmark's time divided by the copy's (scan and pack aim at <= 3)
//   cp_ms        the copy's time
//   peak_rss_MB  the process's peak resident memory so far (flat as the table grows:
//                compare the 100000 and 1000000 rows)
//   rss_growth_MB how much the peak rose while the benchmark ran
//   x_cp_fsync   (pack) the time divided by that of `cp` followed by an fsync of the copy:
//                a pack makes its new file durable before it replaces the old one
// Run: build/bench/table_bench  (about a minute; --benchmark_filter=Scan to pick one)
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "dbf_header.h"
#include "dbf_table.h"
#include "table_file.h"
#include "work_areas.h"

namespace qv {
namespace {

// A table of n records (every tenth deleted when asked).
std::string generate(std::uint32_t n, bool tenth_deleted) {
  return write_customer_table(
      scratch().file("T" + std::to_string(n) + (tenth_deleted ? "D" : "") + ".DBF"), n,
      tenth_deleted);
}

void report(benchmark::State& state, double seconds_per_iteration, double cp_seconds,
            double rss_before) {
  state.counters["x_cp"] = cp_seconds > 0 ? seconds_per_iteration / cp_seconds : 0;
  state.counters["cp_ms"] = cp_seconds * 1000;
  state.counters["peak_rss_MB"] = peak_rss_mb();
  state.counters["rss_growth_MB"] = peak_rss_mb() - rss_before;
}

// Every record visited through a work area, one field of each read as a value.
void scan(benchmark::State& state, OpenMode mode) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::string path = generate(n, false);
  const double cp = seconds_of_cp(path);
  const double rss = peak_rss_mb();
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    WorkAreas areas;
    areas.use(path, mode);
    WorkArea& a = areas.current();
    const int amount = a.field_index("AMOUNT");
    double sum = 0;
    {
      WorkArea::Scan guard(a);
      for (a.go_top(); !a.eof(); a.skip(1)) sum += a.table().field_value(amount).number();
    }
    benchmark::DoNotOptimize(sum);
    total += seconds_since(start);
  }
  report(state, total / static_cast<double>(state.iterations()), cp, rss);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

void BM_ScanExclusive(benchmark::State& state) { scan(state, OpenMode::Exclusive); }
void BM_ScanShared(benchmark::State& state) { scan(state, OpenMode::Shared); }

void BM_Append(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::string path = scratch().file("APPEND.DBF");
  const double rss = peak_rss_mb();
  double total = 0;
  for (auto _ : state) {
    DbfTable::create(path, kCustomerFields);
    const auto start = std::chrono::steady_clock::now();
    auto t = DbfTable::open(path, OpenMode::Exclusive);
    for (std::uint32_t i = 1; i <= n; ++i) {
      t->append_blank();
      t->replace(0, Value::number(i));
    }
    t->close();
    total += seconds_since(start);
  }
  report(state, total / static_cast<double>(state.iterations()), seconds_of_cp(path), rss);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

void BM_Pack(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::string source = generate(n, true);
  const std::string path = scratch().file("PACK.DBF");
  const double cp = seconds_of_cp(source);
  const double rss = peak_rss_mb();
  double total = 0;
  for (auto _ : state) {
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
    const auto start = std::chrono::steady_clock::now();
    auto t = DbfTable::open(path, OpenMode::Exclusive);
    t->pack();
    benchmark::DoNotOptimize(t->record_count());
    t->close();
    total += seconds_since(start);
  }
  report(state, total / static_cast<double>(state.iterations()), cp, rss);
  const double cp_synced = seconds_of_cp(source, true);
  state.counters["x_cp_fsync"] = total / static_cast<double>(state.iterations()) / cp_synced;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

BENCHMARK(BM_ScanExclusive)
    ->Arg(bench_size(100000))
    ->Arg(bench_size(1000000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ScanShared)
    ->Arg(bench_size(100000))
    ->Arg(bench_size(1000000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Append)
    ->Arg(bench_size(100000))
    ->Arg(bench_size(1000000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_Pack)
    ->Arg(bench_size(100000))
    ->Arg(bench_size(1000000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
