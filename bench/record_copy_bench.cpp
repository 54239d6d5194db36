// record_copy_bench.cpp: the commands that copy records one by one into another table, with
// the syncs that make them durable: the F4 copy of every record into a new file, and the F7
// delete For a condition with a backup of each record deleted.
//
// The table is the customer table of the other benchmarks (~100-byte records), opened shared
// as the program opens it, in the scratch folder (a disk, unless TMPDIR names a memory file
// system). Each iteration times, one after the other:
//   copy:   F4, copy to a new file, All: every record written to the work file, which is put
//           in place when whole;
//   delete: F7, Delete, a backup BAK.DBF (made anew), mark, For MOD(ID,10) = 0, no pack:
//           every tenth record copied to the backup and marked;
//   recall: F7, Recall, All (not timed): the table as before for the next iteration.
// Reported: copy_ms, delete_ms, and us_per_copied, us_per_deleted (per record written).
// Arguments: records in the table.
// Run: build/bench/record_copy_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "command_session.h"
#include "keys.h"
#include "maintenance_commands.h"
#include "quorvel_program.h"
#include "transfer_commands.h"

namespace qv {
namespace {

constexpr const char* kCondition = "MOD(ID,10) = 0";

double timed(Headless& h, const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  h.run(run);
  return seconds_since(start);
}

double delete_dialog(CommandSession& s) {
  std::filesystem::remove(scratch().file("BAK.DBF"));
  s.h.keys({'D', 'Y'}).type("BAK").keys({K_ENTER, K_ENTER, 'M', 'F'});
  s.h.type(kCondition).keys({K_ENTER, 'N', K_ENTER});
  return timed(s.h, [&] {
    DispatchVars d;
    DELETREC(s.p, d);
  });
}

void recall_all(CommandSession& s) {
  s.h.keys({'R', 'A', K_ENTER});
  timed(s.h, [&] {
    DispatchVars d;
    DELETREC(s.p, d);
  });
}

void BM_CopyAndBackup(benchmark::State& state) {
  const auto records = static_cast<std::uint32_t>(state.range(0));
  const std::string table =
      write_customer_table(scratch().file("R" + std::to_string(records) + ".DBF"), records, false);
  setenv("QUORVEL_DRIVE_C", scratch().path().c_str(), 1);
  CommandSession s(table);
  s.p.areas.select(1);
  s.p.S.slot(1).FILE_PICK = table;  // no index
  double copy = 0, del = 0;
  for (auto _ : state) {
    std::filesystem::remove(scratch().file("OUT.dbf"));
    s.h.keys({K_F4, K_ENTER}).type(scratch().file("OUT")).keys({K_ENTER, 'A', K_ENTER});
    copy += timed(s.h, [&] { COPYREC(s.p); });
    if (s.p.S.RECCOUNT != records) state.SkipWithError("the copy did not take every record");
    del += delete_dialog(s);
    auto bak = DbfTable::open(scratch().file("BAK.DBF"), OpenMode::Shared);
    if (!bak || bak->record_count() != records / 10)
      state.SkipWithError("the backup does not hold every record deleted");
    bak.reset();
    recall_all(s);
  }
  const double n = static_cast<double>(state.iterations());
  // The peer: cp of the table and an fsync of the copy, the least a durable copy costs.
  const double cp = seconds_of_cp(table, true);
  if (cp > 0) state.counters["copy_x_cp_sync"] = copy / n / cp;
  state.counters["copy_ms"] = copy * 1e3 / n;
  state.counters["delete_ms"] = del * 1e3 / n;
  state.counters["us_per_copied"] = copy * 1e6 / n / records;
  state.counters["us_per_deleted"] = del * 1e6 / n / (static_cast<double>(records) / 10);
}

BENCHMARK(BM_CopyAndBackup)
    ->Arg(bench_size(100000))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
