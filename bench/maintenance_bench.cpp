// maintenance_bench.cpp: the delete and recall dialog (F7) over a 1,000,000-record table,
// through the headless console, next to the bare evaluation of the same condition over the
// same table in the same run.
//
// The table is the customer table of the other benchmarks (~100-byte records), opened shared
// as the program opens it. Each iteration times, one after the other:
//   eval:    go top, skip to the end, MOD(ID,10) = 0 evaluated per record (true for a tenth);
//   delete:  F7, Delete, no backup, mark, For MOD(ID,10) = 0, no pack: every tenth record
//            locked, marked and released, the counters drawn for every record;
//   recall:  F7, Recall, All: every record visited, the marked tenth locked and recalled.
// Reported: eval_ms, delete_ms, recall_ms, and delete_over_eval, recall_over_eval (the
// dialog's time divided by the bare evaluation's).
// Arguments: records in the table.
// Run: build/bench/maintenance_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench_support.h"
#include "controls.h"
#include "expression.h"
#include "headless.h"
#include "keys.h"
#include "maintenance_commands.h"
#include "quorvel.h"
#include "quorvel_program.h"

namespace qv {
namespace {

constexpr const char* kCondition = "MOD(ID,10) = 0";

double bare_evaluation(Program& p, std::uint64_t& matches) {
  WorkArea& a = p.area();
  const Expression e = Expression::compile(kCondition, p.data, &p.scope, &p.functions);
  const auto start = std::chrono::steady_clock::now();
  WorkArea::Scan scan(a);
  matches = 0;
  for (a.go_top(); !a.eof(); a.skip(1))
    if (e.evaluate_condition()) ++matches;
  return seconds_since(start);
}

// Runs DELETREC with a script of keys; the seconds it took.
double dialog(Program& p, Headless& h, const std::string& typed, std::initializer_list<int> before,
              std::initializer_list<int> after) {
  h.keys(before);
  if (!typed.empty()) h.type(typed);
  h.keys(after);
  const auto start = std::chrono::steady_clock::now();
  h.run([&] {
    DispatchVars d;
    DELETREC(p, d);
  });
  return seconds_since(start);
}

std::uint64_t deleted_records(WorkArea& a) {
  std::uint64_t n = 0;
  WorkArea::Scan scan(a);
  for (a.go_top(); !a.eof(); a.skip(1)) n += a.deleted() ? 1 : 0;
  return n;
}

void BM_DeleteAndRecall(benchmark::State& state) {
  const auto records = static_cast<std::uint32_t>(state.range(0));
  const std::string path =
      write_customer_table(scratch().file("M" + std::to_string(records) + ".DBF"), records, false);
  Headless h;
  Controls controls(h.console());
  Program p(controls);
  start_pass(p);
  p.areas.select(1);
  if (!p.areas.use(path, OpenMode::Shared)) {
    state.SkipWithError("table refused");
    return;
  }
  SessionState& S = p.S;
  S.slot(1).FILE_PICK = path;  // no index
  double eval = 0, del = 0, rec = 0;
  std::uint64_t matches = 0;
  for (auto _ : state) {
    eval += bare_evaluation(p, matches);
    del += dialog(p, h, kCondition, {'D', 'N', 'M', 'F'}, {K_ENTER, 'N', K_ENTER});
    if (deleted_records(p.area()) != matches) state.SkipWithError("delete missed records");
    rec += dialog(p, h, "", {'R', 'A'}, {K_ENTER});
    if (deleted_records(p.area()) != 0) state.SkipWithError("recall missed records");
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["eval_ms"] = eval * 1e3 / n;
  state.counters["delete_ms"] = del * 1e3 / n;
  state.counters["recall_ms"] = rec * 1e3 / n;
  state.counters["delete_over_eval"] = del / eval;
  state.counters["recall_over_eval"] = rec / eval;
  state.counters["matches"] = static_cast<double>(matches);
}

BENCHMARK(BM_DeleteAndRecall)
    ->Arg(bench_size(100000))
    ->Arg(bench_size(1000000))
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
