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
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "dbf_header.h"
#include "dbf_table.h"
#include "table_io.h"
#include "work_areas.h"

extern char** environ;

namespace qv {
namespace {

const std::vector<FieldInfo> kFields = {{"ID", 'N', 8, 0, 0},      {"NAME", 'C', 40, 0, 0},
                                        {"CITY", 'C', 20, 0, 0},   {"AMOUNT", 'N', 12, 2, 0},
                                        {"SINCE", 'D', 8, 0, 0},   {"ACTIVE", 'L', 1, 0, 0},
                                        {"CODE", 'C', 10, 0, 0}};  // 1 + 99 = 100 bytes

struct Scratch {
  Scratch() {
    char name[] = "/tmp/qvbenchXXXXXX";
    dir = mkdtemp(name);
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string dir;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

double peak_rss_mb() {
  rusage u {};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Writes a table of n records straight to the file (every tenth deleted when asked).
std::string generate(std::uint32_t n, bool tenth_deleted) {
  const std::string path = scratch().dir + "/T" + std::to_string(n) + (tenth_deleted ? "D" : "") + ".DBF";
  if (std::filesystem::exists(path)) return path;
  DbfHeader h = make_dbf_header(kFields, path);
  h.count = n;
  TableFile f = TableFile::create(path, false);
  f.write_at(0, encode_dbf_header(h));
  std::string chunk;
  std::uint64_t pos = h.header_length;
  char rec[128];
  for (std::uint32_t i = 1; i <= n; ++i) {
    std::snprintf(rec, sizeof rec, "%c%8u%-40s%-20s%12.2f%08u%c%-10s", (tenth_deleted && i % 10 == 0) ? '*' : ' ',
                  i, ("CUSTOMER NUMBER " + std::to_string(i)).c_str(), "SOMEWHERE", i * 0.37,
                  20000101 + (i % 28), (i & 1) ? 'T' : 'F', "CODE");
    chunk.append(rec, h.record_length);
    if (chunk.size() >= (1 << 20)) {
      f.write_at(pos, chunk);
      pos += chunk.size();
      chunk.clear();
    }
  }
  chunk += '\x1A';
  f.write_at(pos, chunk);
  return path;
}

// The best of three runs of `cp FROM FROM.copy`; with `synced`, followed by an fsync of the
// copy, the baseline for a rewrite that must be durable before it replaces the original.
double seconds_of_cp(const std::string& from, bool synced = false) {
  const std::string to = from + ".copy";
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    std::filesystem::remove(to);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const char* argv[] = {"cp", from.c_str(), to.c_str(), nullptr};
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return 0;
    int status = 0;
    waitpid(pid, &status, 0);
    if (synced) TableFile::open_existing(to, true).sync();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::filesystem::remove(to);
  return best;
}

void report(benchmark::State& state, double seconds_per_iteration, double cp_seconds, double rss_before) {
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
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  report(state, total / static_cast<double>(state.iterations()), cp, rss);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

void BM_ScanExclusive(benchmark::State& state) { scan(state, OpenMode::Exclusive); }
void BM_ScanShared(benchmark::State& state) { scan(state, OpenMode::Shared); }

void BM_Append(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::string path = scratch().dir + "/APPEND.DBF";
  const double rss = peak_rss_mb();
  double total = 0;
  for (auto _ : state) {
    DbfTable::create(path, kFields);
    const auto start = std::chrono::steady_clock::now();
    auto t = DbfTable::open(path, OpenMode::Exclusive);
    for (std::uint32_t i = 1; i <= n; ++i) {
      t->append_blank();
      t->replace(0, Value::number(i));
    }
    t->close();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  report(state, total / static_cast<double>(state.iterations()), seconds_of_cp(path), rss);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

void BM_Pack(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::string source = generate(n, true);
  const std::string path = scratch().dir + "/PACK.DBF";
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
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  report(state, total / static_cast<double>(state.iterations()), cp, rss);
  const double cp_synced = seconds_of_cp(source, true);
  state.counters["x_cp_fsync"] = total / static_cast<double>(state.iterations()) / cp_synced;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

BENCHMARK(BM_ScanExclusive)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanShared)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Append)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Pack)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
