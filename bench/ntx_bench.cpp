// Index benchmarks: building an index of 1,000,000 random C(20) keys next to the system's
// `sort` of the same keys as a text file, in the same run (the ratio is reported); the peak
// memory of the build against twice the key bytes plus 32 MB; random seeks per second.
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

#include "ntx_build.h"
#include "ntx_index.h"

namespace {

constexpr std::size_t kKeys = 1'000'000;
constexpr std::uint16_t kKeySize = 20;

class Keys {
 public:
  explicit Keys(unsigned seed) : rng_(seed) {}
  std::string next() {
    std::string k(kKeySize, ' ');
    const std::size_t n = 4 + rng_() % (kKeySize - 3);
    for (std::size_t i = 0; i < n; ++i) k[i] = static_cast<char>('A' + rng_() % 26);
    return k;
  }

 private:
  std::mt19937 rng_;
};

struct Dir {
  Dir() {
    std::string p = (std::filesystem::temp_directory_path() / "ntx-bench-XXXXXX").string();
    if (!mkdtemp(p.data())) std::abort();
    path = p;
  }
  ~Dir() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Builds the index in a child process so that its peak memory is the build's alone.
// Returns {seconds, peak MB}.
std::pair<double, double> build_in_child(const std::string& index_path) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const auto t0 = std::chrono::steady_clock::now();
    qv::NtxKeyList pairs(kKeySize);
    pairs.reserve(kKeys);
    Keys keys(42);
    for (std::uint32_t r = 1; r <= kKeys; ++r) pairs.add(keys.next(), r);
    qv::build_ntx(index_path, {"NAME"}, pairs);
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
  Dir dir;
  const std::string text = (dir.path / "keys.txt").string();
  const std::string sorted = (dir.path / "sorted.txt").string();
  const std::string index = (dir.path / "NAME.NTX").string();
  {
    std::ofstream out(text);
    Keys keys(42);
    for (std::size_t i = 0; i < kKeys; ++i) out << keys.next() << '\n';
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::string command = "LC_ALL=C sort -o '" + sorted + "' '" + text + "'";
    if (std::system(command.c_str()) != 0) state.SkipWithError("sort failed");
    const double sort_secs = seconds_since(t0);
    const auto [build_secs, peak_mb] = build_in_child(index);
    state.counters["sort_s"] = sort_secs;
    state.counters["build_s"] = build_secs;
    state.counters["build_over_sort"] = build_secs / sort_secs;
    state.counters["peak_MB"] = peak_mb;
    state.counters["limit_MB"] = 2.0 * kKeys * kKeySize / (1024 * 1024) + 32;
  }
}
BENCHMARK(BM_BuildAgainstSort)->Iterations(1)->Unit(benchmark::kSecond);

void BM_RandomSeeks(benchmark::State& state) {
  const bool shared = state.range(0) != 0;
  Dir dir;
  const std::string path = (dir.path / "NAME.NTX").string();
  build_in_child(path);
  qv::NtxIndex index(path, shared ? qv::NtxUse::Shared : qv::NtxUse::Exclusive, false);
  std::vector<std::string> probes;
  Keys keys(42);
  std::mt19937 rng(9);
  for (std::size_t i = 0; i < kKeys; ++i) {
    std::string k = keys.next();
    if (rng() % 10 == 0) probes.push_back(k.substr(0, 6));
  }
  std::shuffle(probes.begin(), probes.end(), rng);
  probes.resize(100'000);
  std::size_t found = 0;
  for (auto _ : state) {
    for (const std::string& p : probes) found += index.seek(p, false) == qv::SeekResult::Found;
  }
  if (found != probes.size() * state.iterations()) state.SkipWithError("a key was not found");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * probes.size()));
  state.SetLabel(shared ? "shared (version and lock checks per seek)" : "exclusive");
}
BENCHMARK(BM_RandomSeeks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
