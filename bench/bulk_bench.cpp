// bulk_bench.cpp: the bulk work on people tables (people_data.h) as whole processes, each
// next to its peer timed in the same run.
//
// Reported, per table size:
//   BM_DumpCsv       `quorvel-db dump T.DBF > T.csv`: x_cp (over `cp` of the table; target at
//                    most 2), x_sqlite (over `sqlite3 -csv DB "select * from people"`)
//   BM_Pack          `quorvel-db pack` of a copy of the table (a tenth deleted): x_cp_fsync
//                    (over `cp` and an fsync of the copy; target at most 1.5)
//   BM_AppendFrom    the engine's append from a file (append_from: one batch under the
//                    append lock) of the table into an empty shared table: x_cp (over `cp`
//                    of the result; target at most 3)
//   BM_AppendCommand the program's F4 append of ALL records from the table, as a user runs
//                    it on the headless console: x_cp as above
//   BM_Import        `quorvel-db import NEW.DBF --fields ...` of the same rows as CSV (read
//                    twice: checked, then written): x_cp as above
// Sizes: 1,000,000 records; 10,000,000 too with QUORVEL_BENCH_BIG set (tools/bench.sh --big).
// Run: build-bench/bench/bulk_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "command_session.h"
#include "keys.h"
#include "people_data.h"
#include "quorvel_program.h"
#include "table_transfer.h"
#include "transfer_commands.h"
#include "work_areas.h"

namespace qv {
namespace {

// A scratch file named by the table size: P1000000.DBF.
std::string sized(std::int64_t n, const char* extension) {
  std::string name = std::to_string(n);
  name.insert(0, 1, 'P');
  name += extension;
  return scratch().file(name);
}

std::string table_of(std::int64_t n) {
  return write_people_table(sized(n, ".DBF"), static_cast<std::uint32_t>(n));
}

void ratio(benchmark::State& state, const char* name, double seconds, double peer) {
  const double per = seconds / static_cast<double>(state.iterations());
  state.counters[name] = peer > 0 ? per / peer : 0;
}

void BM_DumpCsv(benchmark::State& state) {
  const std::string table = table_of(state.range(0));
  const std::string out = scratch().file("DUMP.csv");
  const double cp = seconds_of_cp(table);
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(out);  // a new file, as cp's copy is
    state.ResumeTiming();
    total += seconds_of_command({QUORVEL_DB, "dump", table}, "", out);
  }
  if (total < 0) state.SkipWithError("quorvel-db dump failed");
  ratio(state, "x_cp", total, cp);
  const std::string db =
      write_people_sqlite(table + ".sqlite", static_cast<std::uint32_t>(state.range(0)));
  if (!db.empty())
    ratio(state, "x_sqlite", total, seconds_of_sqlite(db, "select * from people", out, {"-csv"}));
  state.counters["cp_ms"] = cp * 1e3;
  std::filesystem::remove(out);
}

void BM_Pack(benchmark::State& state) {
  const std::string table = table_of(state.range(0));
  const std::string work = scratch().file("PACK.DBF");
  const double cp = seconds_of_cp(table, true);
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(table, work, std::filesystem::copy_options::overwrite_existing);
    TableFile::open_existing(work, true).sync();  // the setup's copy is not the pack's to write
    state.ResumeTiming();
    const double s = seconds_of_command({QUORVEL_DB, "pack", work}, "", "/dev/null");
    if (s < 0) state.SkipWithError("quorvel-db pack failed");
    total += s;
  }
  ratio(state, "x_cp_fsync", total, cp);
  state.counters["cp_fsync_ms"] = cp * 1e3;
  std::filesystem::remove(work);
}

void BM_AppendFrom(benchmark::State& state) {
  const std::string table = table_of(state.range(0));
  const std::string target = scratch().file("TARGET.DBF");
  double total = 0;
  for (auto _ : state) {
    DbfTable::create(target, kPeopleFields);
    WorkAreas areas;
    areas.use(target, OpenMode::Shared);
    const auto start = std::chrono::steady_clock::now();
    const AppendResult r = append_from(areas, table);
    areas.close_all();
    total += seconds_since(start);
    if (r.appended != state.range(0)) state.SkipWithError("not every record appended");
  }
  ratio(state, "x_cp", total, seconds_of_cp(target));
  std::filesystem::remove(target);
}

void BM_AppendCommand(benchmark::State& state) {
  const std::string table = table_of(state.range(0));
  const std::string target = scratch().file("TARGET.DBF");
  double total = 0;
  for (auto _ : state) {
    DbfTable::create(target, kPeopleFields);
    CommandSession s(target);
    s.h.keys({K_F4, K_DOWN, K_ENTER}).type(table.substr(0, table.size() - 4));
    s.h.keys({K_ENTER, 'A', K_ENTER});
    const auto start = std::chrono::steady_clock::now();
    s.h.run([&] { COPYREC(s.p); });
    total += seconds_since(start);
    if (s.p.areas.current().record_count() != state.range(0))
      state.SkipWithError("not every record appended");
  }
  ratio(state, "x_cp", total, seconds_of_cp(target));
  std::filesystem::remove(target);
}

void BM_Import(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::string csv = write_people_csv(sized(n, ".csv"), n);
  const std::string target = scratch().file("IMPORTED.DBF");
  const std::string fields =
      "ID N(8), NAME C(25), CITY C(15), BALANCE N(10,2), SINCE D, ACTIVE L, CODE C(9)";
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(target);
    state.ResumeTiming();
    const double s =
        seconds_of_command({QUORVEL_DB, "import", target, "--fields", fields}, csv, "/dev/null");
    if (s < 0) state.SkipWithError("quorvel-db import failed");
    total += s;
  }
  ratio(state, "x_cp", total, seconds_of_cp(target));
  std::filesystem::remove(target);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (const std::int64_t n : people_sizes()) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

BENCHMARK(BM_DumpCsv)->Apply(sizes);
BENCHMARK(BM_Pack)->Apply(sizes);
BENCHMARK(BM_AppendFrom)->Apply(sizes);
BENCHMARK(BM_AppendCommand)->Apply(sizes);
BENCHMARK(BM_Import)->Apply(sizes);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
