// durable_bench.cpp: what the syncs that make an acknowledged change durable cost, next to
// the peer that keeps the same promise, timed in the same run.
//
// Reported:
//   BM_EditKeys      1,000 key changes (set RECNO NAME VALUE of random records) through one
//                    `quorvel-db edit T.DBF --index T.NTX` process on the 100,000-record people
//                    table (people_data.h) with its index on NAME: x_sqlite (over 1,000
//                    autocommit UPDATEs of the indexed name column of the same rows to the same
//                    values through one `sqlite3` process at synchronous=FULL and
//                    journal_mode=DELETE; target at most 0.5), ms_per_change
//   BM_FieldEdit     the editor's write of one field (write_under_lock: the record lock, the
//                    lost-update check, the write, the sync before the screen shows it) of
//                    random records of the 1,000,000-record customer table, opened shared
//                    without an index: us_per_edit
// Each run starts from the same files (copies of the tables and the index as built).
// Run: build-bench/bench/durable_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "controls.h"
#include "headless.h"
#include "people_data.h"
#include "quorvel.h"
#include "quorvel_program.h"
#include "record_lock.h"

extern char** environ;

namespace qv {
namespace {

std::string upper_name(std::mt19937& rng) {
  std::string s(12, 'A');
  for (char& c : s) c = static_cast<char>('A' + rng() % 26);
  return s;
}

void copy_over(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

void BM_EditKeys(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const auto changes = static_cast<std::uint32_t>(bench_size(1000));
  const std::string base = scratch().file("E" + std::to_string(n));
  const std::string table = write_people_table(base + ".DBF", n), index = base + ".NTX";
  if (!std::filesystem::exists(index) &&
      seconds_of_command({QUORVEL_DB, "index", table, "NAME", index}, "", "/dev/null") < 0)
    return state.SkipWithError("index build failed");
  const std::string db = write_people_sqlite(base + ".sqlite", n);
  if (db.empty()) return state.SkipWithError("sqlite3 is not there");
  if (!std::filesystem::exists(base + ".indexed")) {
    if (seconds_of_sqlite(db, "create index people_name on people(name)") < 0)
      return state.SkipWithError("sqlite3 index failed");
    std::FILE* mark = std::fopen((base + ".indexed").c_str(), "w");
    if (mark) std::fclose(mark);
  }
  // The same changes for both: record (rowid) and new name.
  const std::string lines = base + ".edit", sql = base + ".sql";
  {
    std::mt19937 rng(24);
    std::FILE* e = std::fopen(lines.c_str(), "w");
    std::FILE* s = std::fopen(sql.c_str(), "w");
    if (!e || !s) return state.SkipWithError("scratch files");
    std::fputs("PRAGMA synchronous=FULL;\nPRAGMA journal_mode=DELETE;\n", s);
    for (std::uint32_t i = 0; i < changes; ++i) {
      const auto recno = static_cast<std::uint32_t>(1 + rng() % n);
      const std::string name = upper_name(rng);
      std::fprintf(e, "set %u NAME %s\n", recno, name.c_str());
      std::fprintf(s, "UPDATE people SET name='%s' WHERE rowid=%u;\n", name.c_str(), recno);
    }
    std::fclose(e);
    std::fclose(s);
  }
  const std::string work = base + "W", work_db = work + ".sqlite";
  double own = 0, peer = 0;
  for (auto _ : state) {
    copy_over(table, work + ".DBF");
    copy_over(index, work + ".NTX");
    copy_over(db, work_db);
    const double o = seconds_of_command(
        {QUORVEL_DB, "edit", work + ".DBF", "--index", work + ".NTX"}, lines, "/dev/null");
    const double p = seconds_of_command({"sqlite3", work_db}, sql, "/dev/null");
    if (o < 0 || p < 0) return state.SkipWithError("a run failed");
    own += o;
    peer += p;
    state.SetIterationTime(o);
  }
  state.counters["x_sqlite"] = own / peer;
  state.counters["ms_per_change"] =
      own * 1e3 / static_cast<double>(state.iterations()) / static_cast<double>(changes);
}

void BM_FieldEdit(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const auto edits = static_cast<std::uint32_t>(bench_size(1000));
  const std::string path =
      write_customer_table(scratch().file("F" + std::to_string(n) + ".DBF"), n, false);
  Headless h;
  Controls controls(h.console());
  Program p(controls);
  start_pass(p);
  p.areas.select(1);
  if (!p.areas.use(path, OpenMode::Shared)) return state.SkipWithError("table refused");
  std::mt19937 rng(7);
  double seconds = 0;
  for (auto _ : state) {
    for (std::uint32_t i = 0; i < edits; ++i) {
      p.area().go_to(static_cast<std::uint32_t>(1 + rng() % n));
      const Value shown = p.area().field("CITY");
      const Value city = Value::character(upper_name(rng));
      const auto start = std::chrono::steady_clock::now();
      const bool written = write_under_lock(p, "CITY", city, shown);
      seconds += seconds_since(start);
      if (!written) return state.SkipWithError("an edit was not written");
    }
  }
  state.counters["us_per_edit"] =
      seconds * 1e6 / static_cast<double>(state.iterations()) / static_cast<double>(edits);
}

BENCHMARK(BM_EditKeys)
    ->Arg(bench_size(100000))
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldEdit)
    ->Arg(bench_size(1000000))
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
