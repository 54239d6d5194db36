// Index benchmarks: building an index of 1,000,000 random C(20) keys next to the system's
// `sort` of the same keys as a text file, in the same run (the ratio is reported); the peak
// memory of the build against twice the key bytes plus 32 MB; random seeks per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench_support.h"
#include "ntx_build.h"
#include "ntx_index.h"

namespace {

const auto kKeys = static_cast<std::size_t>(qv::bench_size(1'000'000));
constexpr std::uint16_t kKeySize = 20;

class Keys {
 public:
  explicit Keys(unsigned seed) : rng_(seed) {}
  std::string next() { return qv::random_key(rng_, kKeySize); }

 private:
  std::mt19937 rng_;
};

// Builds the index in a child process so that its peak memory is the build's alone.
// Returns {seconds, peak MB}.
std::pair<double, double> build_in_child(const std::string& index_path) {
  return qv::run_in_child([&] {
    qv::NtxKeyList pairs(kKeySize);
    pairs.reserve(kKeys);
    Keys keys(42);
    for (std::uint32_t r = 1; r <= kKeys; ++r) pairs.add(keys.next(), r);
    qv::build_ntx(index_path, {"NAME"}, pairs);
  });
}

void BM_BuildAgainstSort(benchmark::State& state) {
  qv::test::TempDir dir{"qvbench"};
  const std::string text = dir.file("keys.txt");
  const std::string sorted = dir.file("sorted.txt");
  const std::string index = dir.file("NAME.NTX");
  {
    std::ofstream out(text);
    Keys keys(42);
    for (std::size_t i = 0; i < kKeys; ++i) out << keys.next() << '\n';
  }
  for (auto _ : state) {
    const double sort_secs = qv::seconds_of_sort(text, sorted);
    if (sort_secs < 0) state.SkipWithError("sort failed");
    const auto [build_secs, peak_mb] = build_in_child(index);
    qv::report_build_against_sort(state, sort_secs, build_secs, peak_mb,
                                  static_cast<double>(kKeys) * kKeySize);
  }
}
BENCHMARK(BM_BuildAgainstSort)->Iterations(1)->Unit(benchmark::kSecond);

void BM_RandomSeeks(benchmark::State& state) {
  const bool shared = state.range(0) != 0;
  qv::test::TempDir dir{"qvbench"};
  const std::string path = dir.file("NAME.NTX");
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
  probes.resize(kKeys / 10);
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
