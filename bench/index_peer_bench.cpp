// index_peer_bench.cpp: the index work of quorvel-db on people tables (people_data.h) as
// whole processes, each next to its peer timed in the same run.
//
// Reported, per table size (the index on NAME, C(25), keys with long shared prefixes):
//   BM_Check        `quorvel-db check T.DBF T.NTX`: x_sqlite (over `sqlite3 DB "PRAGMA
//                   integrity_check"` on the same rows with an index on name; target at most
//                   0.5), peak_MB (target at most 64 at 10,000,000 records)
//   BM_DumpIndex    `quorvel-db dump T.DBF --index T.NTX` (shared): x_sqlite (over `sqlite3
//                   -csv DB "select * from people order by name"` through its index; target
//                   at most 0.5)
//   BM_Seek         `quorvel-db seek T.DBF --index T.NTX < KEYS` of 200,000 whole names of
//                   records picked at random: x_sqlite (over sqlite3 importing the same keys
//                   into a table and looking each up in its indexed table, one record each;
//                   target at most 0.5), seeks_per_s
//   BM_Build        `quorvel-db index T.DBF NAME T.NTX`: x_sort (over single-thread `LC_ALL=C
//                   sort` of the same keys; target at most 1.2), peak_MB against limit_MB
//                   (twice the key bytes plus 32 MB)
// Sizes: 1,000,000 records; 10,000,000 too with QUORVEL_BENCH_BIG set (tools/bench.sh --big);
// BM_DumpIndex at 100,000 too.
// Invariants:
//  1. Each figure is the median of three runs of the command, its peer's the median of three
//     runs in the same process, on the same files, after one warm-up run of each.
//  2. Peak memory is the child's own (wait4), not this process's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "people_data.h"

namespace qv {
namespace {

struct Run {
  double seconds = -1;
  double peak_mb = 0;
};

// One run of `args` with standard output to `out` (and input from `in` when given): seconds
// and the child's peak memory.
Run run_command(const std::vector<std::string>& args, const std::string& out = "/dev/null",
                const std::string& in = "") {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!in.empty()) posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Run r;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) r.seconds = seconds_since(start);
  r.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return r;
}

// The median of three runs after a warm-up; the highest peak.
Run median_of_three(const std::vector<std::string>& args, const std::string& out = "/dev/null",
                    const std::string& in = "") {
  run_command(args, out, in);
  std::vector<Run> runs;
  for (int i = 0; i < 3; ++i) runs.push_back(run_command(args, out, in));
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  Run m = runs[1];
  for (const Run& r : runs) {
    m.peak_mb = std::max(m.peak_mb, r.peak_mb);
    if (r.seconds < 0) m.seconds = -1;
  }
  return m;
}

std::string sized(std::int64_t n, const char* extension) {
  return scratch().file("I" + std::to_string(n) + extension);
}

std::string table_of(std::int64_t n) {
  return write_people_table(sized(n, ".DBF"), static_cast<std::uint32_t>(n));
}

std::string index_of(std::int64_t n) {
  const std::string index = sized(n, ".NTX");
  if (!std::filesystem::exists(index))
    run_command({QUORVEL_DB, "index", table_of(n), "NAME", index});
  return index;
}

// The SQLite peer with an index on name, or "" without sqlite3.
std::string sqlite_of(std::int64_t n) {
  const std::string db = sized(n, ".sqlite");
  const bool fresh = !std::filesystem::exists(db);
  if (write_people_sqlite(db, static_cast<std::uint32_t>(n)).empty()) return "";
  if (fresh) run_command({"sqlite3", db, "create index people_name on people(name)"});
  return db;
}

void report(benchmark::State& state, const char* name, const Run& own, const Run& peer) {
  state.counters[name] = own.seconds > 0 && peer.seconds > 0 ? own.seconds / peer.seconds : 0;
  state.counters["peak_MB"] = own.peak_mb;
  state.counters["peer_peak_MB"] = peer.peak_mb;
  if (own.seconds < 0) state.SkipWithError("the quorvel-db command failed");
}

void BM_Check(benchmark::State& state) {
  const std::string table = table_of(state.range(0)), index = index_of(state.range(0));
  const std::string db = sqlite_of(state.range(0));
  if (db.empty()) return state.SkipWithError("sqlite3 is not there");
  Run own, peer;
  for (auto _ : state) {
    own = median_of_three({QUORVEL_DB, "check", table, index});
    peer = median_of_three({"sqlite3", db, "PRAGMA integrity_check"});
  }
  report(state, "x_sqlite", own, peer);
}

void BM_DumpIndex(benchmark::State& state) {
  const std::string table = table_of(state.range(0)), index = index_of(state.range(0));
  const std::string db = sqlite_of(state.range(0));
  if (db.empty()) return state.SkipWithError("sqlite3 is not there");
  const std::string out = scratch().file("ORDERED.csv");
  Run own, peer;
  for (auto _ : state) {
    own = median_of_three({QUORVEL_DB, "dump", table, "--index", index}, out);
    peer = median_of_three(
        {"sqlite3", "-csv", db, "select * from people indexed by people_name order by name"}, out);
  }
  report(state, "x_sqlite", own, peer);
  std::filesystem::remove(out);
}

void BM_Seek(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::string table = table_of(n), index = index_of(n), db = sqlite_of(n);
  if (db.empty()) return state.SkipWithError("sqlite3 is not there");
  const std::int64_t lookups = bench_size(200000);
  const std::string keys = sized(n, ".seek"), script = sized(n, ".seek.sql");
  if (!std::filesystem::exists(keys)) {
    std::FILE* f = std::fopen(keys.c_str(), "w");
    for (std::int64_t i = 0; i < lookups; ++i)
      std::fprintf(f, "%s\n", person(1 + static_cast<std::uint32_t>(mix64(~i) % n)).name.c_str());
    std::fclose(f);
    f = std::fopen(script.c_str(), "w");
    std::fprintf(f,
                 "create temp table k(name text);\n.mode tabs\n.import %s k\n"
                 "select (select id from people indexed by people_name where name = k.name) "
                 "from k;\n",
                 keys.c_str());
    std::fclose(f);
  }
  const std::string out = scratch().file("SEEK.out");
  Run own, peer;
  for (auto _ : state) {
    own = median_of_three({QUORVEL_DB, "seek", table, "--index", index}, out, keys);
    peer = median_of_three({"sqlite3", db}, out, script);
  }
  report(state, "x_sqlite", own, peer);
  state.counters["seeks_per_s"] = own.seconds > 0 ? static_cast<double>(lookups) / own.seconds : 0;
  std::filesystem::remove(out);
}

void BM_Build(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::string table = table_of(n);
  const std::string keys = sized(n, ".keys"), sorted = sized(n, ".sorted");
  if (!std::filesystem::exists(keys)) {
    std::FILE* f = std::fopen(keys.c_str(), "w");
    for (std::uint32_t i = 1; i <= n; ++i) std::fprintf(f, "%-25s\n", person(i).name.c_str());
    std::fclose(f);
  }
  const std::string out = scratch().file("BUILT.NTX");
  Run own, peer;
  for (auto _ : state) {
    own = median_of_three({QUORVEL_DB, "index", table, "NAME", out});
    peer = median_of_three(
        {"env", "LC_ALL=C", "sort", "--parallel=1", "-S", "50%", "-o", sorted, keys});
  }
  report(state, "x_sort", own, peer);
  state.counters["limit_MB"] = 2.0 * 25.0 * static_cast<double>(n) / (1024 * 1024) + 32;
  std::filesystem::remove(out);
  std::filesystem::remove(sorted);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : people_sizes()) b->Arg(n);
  b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Check)->Apply(sizes);
BENCHMARK(BM_DumpIndex)->Arg(bench_size(100000))->Apply(sizes);
BENCHMARK(BM_Seek)->Apply(sizes);
BENCHMARK(BM_Build)->Apply(sizes);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
