// search_bench.cpp: the locate and the copy FOR a condition over a 1,000,000-record table,
// each next to the bare evaluation of the same condition over the same table in the same run.
//
// The commands run as the user starts them, through the headless console: LOCATEREC with
// the condition typed into its dialog, COPYREC with the copy, a name, FOR and the condition.
// The locate's condition holds only for the last record, so the scan reads every record and
// its running count (NUMRECS inside the stored condition) is drawn for each one. The copy's
// condition holds for the last 100 records.
// Reported:
//   bare_ms           go top, evaluate the condition on every record, skip (the peer)
//   command_ms        the whole command
//   command_over_bare command_ms / bare_ms: the cost of the dialog, the running count and
//                     (copy) the records written, on top of the scan (target: at most 1.1)
// Run: build/bench/search_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "command_session.h"
#include "expression.h"
#include "keys.h"
#include "quorvel_program.h"
#include "search_commands.h"
#include "transfer_commands.h"

namespace qv {
namespace {

const auto kRecords = static_cast<std::uint32_t>(bench_size(1000000));

double bare_scan(Program& p, const std::string& condition) {
  const Expression e = Expression::compile(condition, p.data, &p.scope, &p.functions);
  WorkArea& a = p.area();
  const auto start = std::chrono::steady_clock::now();
  std::uint32_t held = 0;
  a.go_top();
  {
    WorkArea::Scan scan(a);
    for (; !a.eof(); a.skip()) held += e.evaluate_condition();
  }
  benchmark::DoNotOptimize(held);
  return seconds_since(start);
}

void report(benchmark::State& state, double bare, double command) {
  const auto n = static_cast<double>(state.iterations());
  state.counters["bare_ms"] = bare * 1e3 / n;
  state.counters["command_ms"] = command * 1e3 / n;
  state.counters["command_over_bare"] = command / bare;
}

void BM_LocateLastRecord(benchmark::State& state) {
  const std::string table = write_customer_table(scratch().file("S1M.DBF"), kRecords, false);
  const std::string condition = "ID = " + std::to_string(kRecords);
  CommandSession s(table);
  double bare = 0, command = 0;
  for (auto _ : state) {
    bare += bare_scan(s.p, condition);
    s.p.area().go_top();
    s.h.type(condition).keys({K_ENTER});
    const auto start = std::chrono::steady_clock::now();
    s.h.run([&] { LOCATEREC(s.p); });
    command += seconds_since(start);
    if (s.p.area().recno() != kRecords || s.p.S.RECCOUNT != kRecords)
      state.SkipWithError("the locate did not end on the last record");
  }
  report(state, bare, command);
}

void BM_CopyFor(benchmark::State& state) {
  const std::string table = write_customer_table(scratch().file("S1M.DBF"), kRecords, false);
  const std::string condition = "ID > " + std::to_string(kRecords - 100);
  CommandSession s(table);
  double bare = 0, command = 0;
  for (auto _ : state) {
    std::filesystem::remove(scratch().file("OUT.dbf"));
    bare += bare_scan(s.p, condition);
    s.h.keys({K_F4, K_ENTER}).type(scratch().file("OUT")).keys({K_ENTER, 'F'});
    s.h.type(condition).keys({K_ENTER}).keys({K_ENTER});
    const auto start = std::chrono::steady_clock::now();
    s.h.run([&] { COPYREC(s.p); });
    command += seconds_since(start);
    if (s.p.S.RECCOUNT != 100) state.SkipWithError("the copy did not take 100 records");
  }
  report(state, bare, command);
}

BENCHMARK(BM_LocateLastRecord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_CopyFor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
