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
// Run: build/bench/index_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "dbf_header.h"
#include "index_order.h"
#include "table_io.h"
#include "work_areas.h"

namespace qv {
namespace {

constexpr std::uint32_t kRecords = 1'000'000;
constexpr std::size_t kKeySize = 20;

const std::vector<FieldInfo> kFields = {{"ID", 'N', 8, 0, 0},     {"NAME", 'C', 20, 0, 0},
                                        {"CITY", 'C', 40, 0, 0},  {"AMOUNT", 'N', 12, 2, 0},
                                        {"SINCE", 'D', 8, 0, 0},  {"ACTIVE", 'L', 1, 0, 0},
                                        {"CODE", 'C', 10, 0, 0}};  // 1 + 99 = 100 bytes

std::string random_key(std::mt19937& rng) {
  std::string k(kKeySize, ' ');
  const std::size_t n = 4 + rng() % (kKeySize - 3);
  for (std::size_t i = 0; i < n; ++i) k[i] = static_cast<char>('A' + rng() % 26);
  return k;
}

struct Scratch {
  Scratch() {
    char name[] = "/tmp/qvindexbenchXXXXXX";
    dir = mkdtemp(name);
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string file(const std::string& name) const { return dir + "/" + name; }
  std::string dir;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

// The table, and the same keys one per line in KEYS.TXT.
std::string generate() {
  const std::string path = scratch().file("T.DBF");
  if (std::filesystem::exists(path)) return path;
  DbfHeader h = make_dbf_header(kFields, path);
  h.count = kRecords;
  TableFile f = TableFile::create(path, false);
  f.write_at(0, encode_dbf_header(h));
  std::ofstream keys(scratch().file("KEYS.TXT"));
  std::mt19937 rng(42);
  std::string chunk;
  std::uint64_t pos = h.header_length;
  char rec[128];
  for (std::uint32_t i = 1; i <= kRecords; ++i) {
    const std::string key = random_key(rng);
    keys << key << '\n';
    std::snprintf(rec, sizeof rec, " %8u%-20s%-40s%12.2f%08u%c%-10s", i, key.c_str(), "SOMEWHERE",
                  i * 0.37, 20000101 + (i % 28), (i & 1) ? 'T' : 'F', "CODE");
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

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Builds NAME.NTX in a child process; returns {seconds, peak MB of the child}.
std::pair<double, double> build_in_child(const std::string& table) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const auto t0 = std::chrono::steady_clock::now();
    WorkAreas areas;
    areas.use(table, OpenMode::Exclusive);
    build_index(areas.current(), "NAME", scratch().file("NAME.NTX"));
    const double secs = seconds_since(t0);
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    const double result[2] = {secs, ru.ru_maxrss / 1024.0};
    if (write(fds[1], result, sizeof result) != sizeof result) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  double result[2] = {0, 0};
  if (read(fds[0], result, sizeof result) != sizeof result) std::abort();
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return {result[0], result[1]};
}

void BM_BuildAgainstSort(benchmark::State& state) {
  const std::string table = generate();
  const std::string sorted = scratch().file("SORTED.TXT");
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::string command = "LC_ALL=C sort -o '" + sorted + "' '" + scratch().file("KEYS.TXT") + "'";
    if (std::system(command.c_str()) != 0) state.SkipWithError("sort failed");
    const double sort_secs = seconds_since(t0);
    const auto [build_secs, peak_mb] = build_in_child(table);
    state.counters["sort_s"] = sort_secs;
    state.counters["build_s"] = build_secs;
    state.counters["build_over_sort"] = build_secs / sort_secs;
    state.counters["peak_MB"] = peak_mb;
    state.counters["limit_MB"] = 2.0 * kRecords * kKeySize / (1024 * 1024) + 32;
  }
}
BENCHMARK(BM_BuildAgainstSort)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Seeks(benchmark::State& state) {
  const bool shared = state.range(0) != 0;
  const std::string table = generate();
  if (!std::filesystem::exists(scratch().file("NAME.NTX"))) build_in_child(table);
  WorkAreas areas;
  areas.use(table, shared ? OpenMode::Shared : OpenMode::Exclusive);
  WorkArea& a = areas.current();
  open_index(a, scratch().file("NAME.NTX"));
  std::vector<Value> probes;
  std::mt19937 rng(42), pick(9);
  for (std::uint32_t i = 0; i < kRecords; ++i) {
    const std::string k = random_key(rng);
    if (pick() % 10 == 0) probes.push_back(Value::character(k.substr(0, 6)));
  }
  std::shuffle(probes.begin(), probes.end(), pick);
  probes.resize(100'000);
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
  const std::string table = generate();
  if (!std::filesystem::exists(scratch().file("NAME.NTX"))) build_in_child(table);
  WorkAreas areas;
  areas.use(table, shared ? OpenMode::Shared : OpenMode::Exclusive);
  WorkArea& a = areas.current();
  open_index(a, scratch().file("NAME.NTX"));
  std::uint64_t steps = 0;
  for (auto _ : state)
    for (a.go_top(); !a.eof(); a.skip()) ++steps;
  if (steps != std::uint64_t{kRecords} * state.iterations()) state.SkipWithError("walk lost records");
  // Seconds per million skips: microseconds per skip.
  state.counters["us_per_skip"] = benchmark::Counter(static_cast<double>(steps) / 1e6,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(shared ? "shared" : "exclusive");
}
BENCHMARK(BM_OrderedWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
