// expr_bench.cpp: the cost of evaluating compiled conditions over a million records.
//
// The records live in an in-memory table laid out like .DBF rows (fixed-width bytes decoded
// on demand), so the numbers show the evaluator's own cost per record. BM_BareScan moves the
// record pointer over the same rows and reads one byte per record: the floor that every
// condition scan pays before it evaluates anything.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_support.h"
#include "expression.h"
#include "memory_context.h"

namespace {

const auto kRecords = static_cast<std::size_t>(qv::bench_size(1'000'000));

qv::MemoryTable& table() {
  static qv::MemoryTable t = [] {
    qv::MemoryTable m;
    m.add_field("NAME", 'C', 20);
    m.add_field("BALANCE", 'N', 10, 2);
    m.add_field("CITY", 'C', 20);
    m.add_field("SINCE", 'D', 8);
    const char* names[] = {"SMITH",  "JONES",  "BROWN", "TAYLOR",
                           "WILSON", "MILLER", "DAVIS", "GARCIA"};
    const char* cities[] = {"Boston", "London", "Toronto", "Lyon", "Oslo", "Madrid", "Austin"};
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (std::size_t i = 0; i < kRecords; ++i) {
      m.append();
      m.set("NAME", names[next() % 8]);
      m.set_number("BALANCE", (next() % 200000) / 100.0);
      m.set("CITY", cities[next() % 7]);
      m.set("SINCE", qv::Date::from_ymd(1970 + static_cast<int>(next() % 50), 1 + next() % 12,
                                        1 + next() % 28)
                         .to_dbf());
    }
    return m;
  }();
  return t;
}

void BM_BareScan(benchmark::State& state) {
  qv::MemoryTable& t = table();
  for (auto _ : state) {
    std::size_t hits = 0;
    for (std::size_t r = 0; r < kRecords; ++r) {
      t.go(r);
      hits += t.deleted();
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRecords));
}

void scan(benchmark::State& state, const char* text) {
  qv::MemoryTable& t = table();
  qv::MemoryScope vars;
  const qv::Expression e = qv::Expression::compile(text, t, &vars);
  std::size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (std::size_t r = 0; r < kRecords; ++r) {
      t.go(r);
      hits += e.evaluate_condition();
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["matches"] = static_cast<double>(hits);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRecords));
}

void BM_NameAndBalance(benchmark::State& state) {
  scan(state, "NAME = 'SMITH' .AND. BALANCE > 100");
}
void BM_CityOrSince(benchmark::State& state) {
  scan(state, "'ON' $ UPPER(CITY) .OR. YEAR(SINCE) < 1990");
}

// For comparison: what parsing the text again for every record would cost.
void BM_CompileOnly(benchmark::State& state) {
  qv::MemoryTable& t = table();
  for (auto _ : state)
    benchmark::DoNotOptimize(qv::Expression::compile("NAME = 'SMITH' .AND. BALANCE > 100", t));
}

}  // namespace

BENCHMARK(BM_BareScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameAndBalance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CityOrSince)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileOnly);
BENCHMARK_MAIN();
