// bench_support.h: what the benchmarks share: a scratch directory, generated tables, the
// timing of the system's own `cp` and `sort` as peers, and peak-memory readings.
//
// Invariants:
//  1. scratch() is one test::TempDir for the whole process, removed with everything in it
//     at exit.
//  2. write_table writes the header and n records straight to the file, 1 MB at a time, and
//     ends with the 0x1A mark; the record text comes from the caller and is cut to the
//     header's record length. write_customer_table writes the customer table of the engine
//     and browse benchmarks that way, once per path: a file already there is kept.
//  3. Peer timings are wall-clock seconds of the command run in this process's environment;
//     seconds_of_cp gives 0 when `cp` cannot start, seconds_of_sort -1 when `sort` fails,
//     seconds_of_command -1 when its program cannot start or ends with a non-zero status.
//  4. run_in_child runs its work in a forked child, so that the peak memory it reports is the
//     work's own and not that of earlier benchmarks in the process.
//  5. Every table, key list and argument size goes through bench_size: n itself, or n / 1000
//     (at least 100) when QUORVEL_BENCH_TINY is set. The suite sets it and runs each benchmark
//     once, so that one that breaks fails a test by its own checks; such figures mean nothing.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dbf_header.h"
#include "new_file.h"
#include "table_file.h"
#include "temp_dir.h"

extern char** environ;

namespace qv {

inline test::TempDir& scratch() {
  static test::TempDir s("qvbench");
  return s;
}

inline std::int64_t bench_size(std::int64_t n) {
  return std::getenv("QUORVEL_BENCH_TINY") ? std::max<std::int64_t>(n / 1000, 100) : n;
}

inline double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The process's peak resident memory so far.
inline double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// A key of `size` bytes: 4 to `size` random upper-case letters, then blanks.
inline std::string random_key(std::mt19937& rng, std::size_t size) {
  std::string k(size, ' ');
  const std::size_t n = 4 + rng() % (size - 3);
  for (std::size_t i = 0; i < n; ++i) k[i] = static_cast<char>('A' + rng() % 26);
  return k;
}

// Writes a table of n records to `path`; record(i, buffer, capacity) prints record i
// (1-based, deleted mark first) into a buffer of 256 bytes.
template <typename Record>
void write_table(const std::string& path, const std::vector<FieldInfo>& fields, std::uint32_t n,
                 Record record) {
  DbfHeader h = make_dbf_header(fields, path);
  h.count = n;
  NewFile made(path);
  TableFile& f = made.file();
  f.write_at(0, encode_dbf_header(h));
  std::string chunk;
  std::uint64_t pos = h.header_length;
  char rec[256];
  for (std::uint32_t i = 1; i <= n; ++i) {
    record(i, rec, sizeof rec);
    chunk.append(rec, h.record_length);
    if (chunk.size() >= (1 << 20)) {
      f.write_at(pos, chunk);
      pos += chunk.size();
      chunk.clear();
    }
  }
  chunk += '\x1A';
  f.write_at(pos, chunk);
  made.put_in_place();
}

// One run of a program (looked up on PATH) as a whole process, standard input from `in`
// and standard output to `out` when they are not empty.
inline double seconds_of_command(const std::vector<std::string>& args, const std::string& in = "",
                                 const std::string& out = "") {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!in.empty()) posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  if (!out.empty())
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = seconds_since(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The best of `runs` runs of `cp FROM FROM.copy`; with `synced`, followed by an fsync of the
// copy, the baseline for a rewrite that must be durable before it replaces the original.
inline double seconds_of_cp(const std::string& from, bool synced = false, int runs = 3) {
  const std::string to = from + ".copy";
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    std::filesystem::remove(to);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const char* argv[] = {"cp", from.c_str(), to.c_str(), nullptr};
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
      return 0;
    int status = 0;
    waitpid(pid, &status, 0);
    if (synced) TableFile::open_existing(to, true).sync();
    best = std::min(best, seconds_since(start));
  }
  std::filesystem::remove(to);
  return best;
}

// One run of `LC_ALL=C sort -o TO FROM`.
inline double seconds_of_sort(const std::string& from, const std::string& to) {
  const auto t0 = std::chrono::steady_clock::now();
  const std::string command = "LC_ALL=C sort -o '" + to + "' '" + from + "'";
  if (std::system(command.c_str()) != 0) return -1;
  return seconds_since(t0);
}

// Runs work() in a child process; returns {seconds, peak MB of the child}.
template <typename Work>
std::pair<double, double> run_in_child(Work work) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const double result[2] = {seconds_since(t0), peak_rss_mb()};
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

// The counters of an index build set beside `sort` of the same keys: the times, their ratio,
// and the build's peak memory against its limit (twice the key bytes plus 32 MB).
inline void report_build_against_sort(benchmark::State& state, double sort_secs, double build_secs,
                                      double peak_mb, double key_bytes) {
  state.counters["sort_s"] = sort_secs;
  state.counters["build_s"] = build_secs;
  state.counters["build_over_sort"] = build_secs / sort_secs;
  state.counters["peak_MB"] = peak_mb;
  state.counters["limit_MB"] = 2.0 * key_bytes / (1024 * 1024) + 32;
}

// The ~100-byte customer records of the engine and browse benchmarks.
inline const std::vector<FieldInfo> kCustomerFields = {
    {"ID", 'N', 8, 0, 0},      {"NAME", 'C', 40, 0, 0}, {"CITY", 'C', 20, 0, 0},
    {"AMOUNT", 'N', 12, 2, 0}, {"SINCE", 'D', 8, 0, 0}, {"ACTIVE", 'L', 1, 0, 0},
    {"CODE", 'C', 10, 0, 0}};  // 1 + 99 = 100 bytes

// Writes n customer records (every tenth deleted when asked) to `path`, unless the file is
// there already; returns the path.
inline std::string write_customer_table(const std::string& path, std::uint32_t n,
                                        bool tenth_deleted) {
  if (std::filesystem::exists(path)) return path;
  write_table(path, kCustomerFields, n, [&](std::uint32_t i, char* rec, std::size_t size) {
    std::snprintf(rec, size, "%c%8u%-40s%-20s%12.2f%08u%c%-10s",
                  (tenth_deleted && i % 10 == 0) ? '*' : ' ', i,
                  ("CUSTOMER NUMBER " + std::to_string(i)).c_str(), "SOMEWHERE", i * 0.37,
                  20000101 + (i % 28), (i & 1) ? 'T' : 'F', "CODE");
  });
  return path;
}

}  // namespace qv
