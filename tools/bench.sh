#!/usr/bin/env bash
# Builds the benchmarks (Release) in build-bench/ and runs them one after another, or only
# those named: tools/bench.sh table_bench index_bench. Each prints its figures as ratios
# against the peer measured in the same run (cp, sort, the bare scan, the 1 ms key limit).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BENCH=ON -DQUORVEL_TESTS=OFF >/dev/null
all=(table_bench expr_bench expr_table_bench ntx_bench index_bench browse_bench)
benches=("$@")
[ ${#benches[@]} -gt 0 ] || benches=("${all[@]}")
cmake --build build-bench -j "$(nproc)" --target "${benches[@]}"
for b in "${benches[@]}"; do
  echo "== $b"
  "build-bench/bench/$b"
done
