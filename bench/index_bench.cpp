// index_bench.cpp: indexes through a work area over a 1,000,000-record table.
//
// The table has a NAME C(20) field of random upper-case keys (4 to 20 letters) among
// ~100-byte records. Reported:
//   BM_BuildAgainstSort  build_index("NAME") over the table (reading every record and
//                        evaluating the key included), in a child process so that its peak
//                        memory is the build's own, next to `LC_ALL=C sort` of the same keys
//                        as a text file, in the same run:
//                          build_over_sort (target: within 2), peak_MB against limit_MB
//                          (twice the key bytes plus 32 MB)
//   BM_Seeks             100,000 seeks of 6-letter prefixes through seek(area, ...), the
//                        record loaded each time (items_per_second = seeks per second)
//   BM_OrderedWalk       go top and skip through all records in key order; the index
//                        cursor is kept between skips (us per skip)
//   BM_KeyChanges        shared use: 2,000 replaces of NAME (each moves its index entry,
//                        one commit) next to 2,000 replaces of CITY (no index change) on the
//                        same records, in the same run: key_over_plain
// Run: build/bench/index_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench_support.h"
#include "dbf_header.h"
#include "index_order.h"
#include "table_file.h"
#include "work_areas.h"

namespace qv {
namespace {

const auto kRecords = static_cast<std::uint32_t>(bench_size(1'000'000));
constexpr std::size_t kKeySize = 20;

const std::vector<FieldInfo> kFields = {{"ID", 'N', 8, 0, 0},    {"NAME", 'C', 20, 0, 0},
                                        {"CITY", 'C', 40, 0, 0}, {"AMOUNT", 'N', 12, 2, 0},
                                        {"SINCE", 'D', 8, 0, 0}, {"ACTIVE", 'L', 1, 0, 0},
                                        {"CODE", 'C', 10, 0, 0}};  // 1 + 99 = 100 bytes

// The table, and the same keys one per line in KEYS.TXT.
std::string generate() {
  const std::string path = scratch().file("T.DBF");
  if (std::filesystem::exists(path)) return path;
  std::ofstream keys(scratch().file("KEYS.TXT"));
  std::mt19937 rng(42);
  write_table(path, kFields, kRecords, [&](std::uint32_t i, char* rec, std::size_t size) {
    const std::string key = random_key(rng, kKeySize);
    keys << key << '\n';
    std::snprintf(rec, size, " %8u%-20s%-40s%12.2f%08u%c%-10s", i, key.c_str(), "SOMEWHERE",
                  i * 0.37, 20000101 + (i % 28), (i & 1) ? 'T' : 'F', "CODE");
  });
  return path;
}

// Builds NAME.NTX in a child process; returns {seconds, peak MB of the child}.
std::pair<double, double> build_in_child(const std::string& table) {
  return run_in_child([&] {
    WorkAreas areas;
    areas.use(table, OpenMode::Exclusive);
    build_index(areas.current(), "NAME", scratch().file("NAME.NTX"));
  });
}

void BM_BuildAgainstSort(benchmark::State& state) {
  const std::string table = generate();
  const std::string sorted = scratch().file("SORTED.TXT");
  for (auto _ : state) {
    const double sort_secs = seconds_of_sort(scratch().file("KEYS.TXT"), sorted);
    if (sort_secs < 0) state.SkipWithError("sort failed");
    const auto [build_secs, peak_mb] = build_in_child(table);
    report_build_against_sort(state, sort_secs, build_secs, peak_mb,
                              static_cast<double>(kRecords) * kKeySize);
  }
}
BENCHMARK(BM_BuildAgainstSort)->Iterations(1)->Unit(benchmark::kSecond);

// The table in `areas`, ordered by NAME.NTX (built first if need be).
WorkArea& open_indexed(WorkAreas& areas, bool shared) {
  const std::string table = generate();
  if (!std::filesystem::exists(scratch().file("NAME.NTX"))) build_in_child(table);
  areas.use(table, shared ? OpenMode::Shared : OpenMode::Exclusive);
  WorkArea& a = areas.current();
  open_index(a, scratch().file("NAME.NTX"));
  return a;
}

void BM_Seeks(benchmark::State& state) {
  const bool shared = state.range(0) != 0;
  WorkAreas areas;
  WorkArea& a = open_indexed(areas, shared);
  std::vector<Value> probes;
  std::mt19937 rng(42), pick(9);
  for (std::uint32_t i = 0; i < kRecords; ++i) {
    const std::string k = random_key(rng, kKeySize);
    if (pick() % 10 == 0) probes.push_back(Value::character(k.substr(0, 6)));
  }
  std::shuffle(probes.begin(), probes.end(), pick);
  probes.resize(kRecords / 10);
  std::size_t found = 0;
  for (auto _ : state)
    for (const Value& p : probes) found += seek(a, p, false);
  if (found != probes.size() * state.iterations()) state.SkipWithError("a key was not found");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * probes.size()));
  state.SetLabel(shared ? "shared" : "exclusive");
}
BENCHMARK(BM_Seeks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OrderedWalk(benchmark::State& state) {
  const bool shared = state.range(0) != 0;
  WorkAreas areas;
  WorkArea& a = open_indexed(areas, shared);
  std::uint64_t steps = 0;
  for (auto _ : state)
    for (a.go_top(); !a.eof(); a.skip()) ++steps;
  if (steps != std::uint64_t{kRecords} * state.iterations())
    state.SkipWithError("walk lost records");
  // Seconds per million skips: microseconds per skip.
  state.counters["us_per_skip"] = benchmark::Counter(
      static_cast<double>(steps) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(shared ? "shared" : "exclusive");
}
BENCHMARK(BM_OrderedWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Replaces `field` on each record of `records` under its lock; returns the seconds taken.
double replace_all(WorkArea& a, const std::vector<std::uint32_t>& records, const char* field,
                   std::mt19937& rng) {
  const auto start = std::chrono::steady_clock::now();
  for (std::uint32_t r : records) {
    a.go_to(r);
    if (!a.lock_record()) return -1;
    a.replace(field, Value::character(random_key(rng, kKeySize)));
    a.unlock();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_KeyChanges(benchmark::State& state) {
  WorkAreas areas;
  WorkArea& a = open_indexed(areas, true);
  std::mt19937 rng(5);
  std::vector<std::uint32_t> records(2000);
  for (auto& r : records) r = 1 + static_cast<std::uint32_t>(rng() % kRecords);
  for (auto _ : state) {
    const double plain = replace_all(a, records, "CITY", rng);
    const double keyed = replace_all(a, records, "NAME", rng);
    if (plain <= 0 || keyed <= 0) state.SkipWithError("a record lock was refused");
    state.counters["us_per_key_change"] = keyed * 1e6 / static_cast<double>(records.size());
    state.counters["key_over_plain"] = keyed / plain;
  }
}
BENCHMARK(BM_KeyChanges)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
