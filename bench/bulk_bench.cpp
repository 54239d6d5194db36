// bulk_bench.cpp: the bulk work on people tables (people_data.h) as whole processes, each
// next to its peer timed in the same run.
//
// Reported, per table size:
//   BM_DumpCsv       `quorvel-db dump T.DBF > T.csv`: x_cp (over `cp` of the table, one run
//                    of each in turn; target at most 1.3), x_sqlite (over `sqlite3 -csv DB "select * from people"`)
//   BM_Pack          `quorvel-db pack` of a copy of the table (a tenth deleted): x_cp_fsync
//                    (over `cp` and an fsync of the copy; target at most 1.5)
//   BM_AppendFrom    the engine's append from a file (append_from: one batch under the
//                    append lock) of the table into an empty shared table: x_cp (over `cp`
//                    of the result; target at most 3)
//   BM_AppendCommand the program's F4 append of ALL records from the table, as a user runs
//                    it on the headless console: x_cp as above
//   BM_Import        `quorvel-db import NEW.DBF --fields ...` of the same rows as CSV: x_cp
//                    as above, x_sqlite (over sqlite3's `.import` of the same CSV into a new
//                    table of a new database; target at most 0.8)
//   BM_ImportAppendIndex `quorvel-db import T.DBF --append --index T.NTX` of a tenth as many
//                    new rows into a copy of the table and of its index on NAME: x_sqlite
//                    (over sqlite3's `.import` of the same CSV into a copy of the database
//                    with an index on name, sqlite3's default journal and syncs; target at
//                    most 1). Each side's copy is made outside the timing.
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
  double total = 0, cp = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(out);  // a new file, as cp's copy is
    cp += seconds_of_cp(table, false, 1);  // one run of each in turn: the same noise for both
    state.ResumeTiming();
    total += seconds_of_command({QUORVEL_DB, "dump", table}, "", out);
  }
  if (total < 0) state.SkipWithError("quorvel-db dump failed");
  cp /= static_cast<double>(state.iterations());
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

// The script that has sqlite3 import `csv` (header row skipped) into `people`, made first
// when `create` is set.
std::string sqlite_import_script(const std::string& csv, bool create) {
  const std::string script = csv + (create ? ".new.sql" : ".add.sql");
  std::FILE* f = std::fopen(script.c_str(), "w");
  if (!f) std::abort();
  if (create)
    std::fputs(
        "CREATE TABLE people(deleted INTEGER, id INTEGER, name TEXT, city TEXT,"
        " balance REAL, since TEXT, active INTEGER, code TEXT);\n",
        f);
  std::fprintf(f, ".import --csv --skip 1 %s people\n", csv.c_str());
  std::fclose(f);
  return script;
}

// sqlite3's import of the same CSV into a new database: seconds per run (best of three), or
// 0 without sqlite3.
double seconds_of_sqlite_import(const std::string& csv) {
  if (!sqlite_available()) return 0;
  const std::string db = scratch().file("IMPORTED.sqlite");
  const std::string script = sqlite_import_script(csv, true);
  double best = 0;
  for (int i = 0; i < 3; ++i) {
    std::filesystem::remove(db);
    const double s = seconds_of_command({"sqlite3", db}, script, "/dev/null");
    if (s > 0 && (best == 0 || s < best)) best = s;
  }
  std::filesystem::remove(db);
  return best;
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
  if (const double peer = seconds_of_sqlite_import(csv); peer > 0)
    ratio(state, "x_sqlite", total, peer);
  std::filesystem::remove(target);
}

void BM_ImportAppendIndex(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::string table = table_of(n);
  const std::string index = sized(n, ".NTX");
  if (!std::filesystem::exists(index) &&
      seconds_of_command({QUORVEL_DB, "index", table, "NAME", index}, "", "/dev/null") < 0)
    return state.SkipWithError("quorvel-db index failed");
  const std::string csv = write_people_csv(sized(n, ".add.csv"), n / 10, n + 1);
  const std::string target = scratch().file("ADDTO.DBF");
  const std::string target_index = scratch().file("ADDTO.NTX");
  const auto copy = [](const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  };
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    copy(table, target);
    copy(index, target_index);
    state.ResumeTiming();
    const double s = seconds_of_command(
        {QUORVEL_DB, "import", target, "--append", "--index", target_index}, csv, "/dev/null");
    if (s < 0) state.SkipWithError("quorvel-db import --append failed");
    total += s;
  }
  if (const std::string db = write_people_sqlite(sized(n, ".sqlite"), n); !db.empty()) {
    const std::string indexed = sized(n, ".indexed.sqlite");
    if (!std::filesystem::exists(indexed)) {
      copy(db, indexed);
      seconds_of_command({"sqlite3", indexed, "create index people_name on people(name)"}, "",
                         "/dev/null");
    }
    const std::string work = scratch().file("ADDTO.sqlite");
    const std::string script = sqlite_import_script(csv, false);
    double peer = 0;
    for (int i = 0; i < 3; ++i) {
      copy(indexed, work);
      peer += seconds_of_command({"sqlite3", work}, script, "/dev/null");
    }
    ratio(state, "x_sqlite", total, peer / 3);
    std::filesystem::remove(work);
  }
  std::filesystem::remove(target);
  std::filesystem::remove(target_index);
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
BENCHMARK(BM_ImportAppendIndex)->Apply(sizes);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
