#!/usr/bin/env bash
# Builds the benchmarks (Release) in build-bench/ and runs them one after another, or only
# those named: tools/bench.sh table_bench index_bench. Each prints its figures as ratios
# against the peer measured in the same run (cp, sort, sqlite3, the bare scan, the 1 ms key
# limit). --big adds the 10,000,000-record cases (several GB of scratch files in /tmp, and
# minutes): tools/bench.sh --big bulk_bench.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--big" ]; then
  export QUORVEL_BENCH_BIG=1
  shift
fi
tools/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BENCH=ON -DQUORVEL_TESTS=OFF >/dev/null
all=(table_bench bulk_bench expr_bench expr_table_bench ntx_bench index_bench index_peer_bench browse_bench
     search_bench maintenance_bench durable_bench record_copy_bench)
benches=("$@")
[ ${#benches[@]} -gt 0 ] || benches=("${all[@]}")
cmake --build build-bench -j "$(nproc)" --target "${benches[@]}"
for b in "${benches[@]}"; do
  echo "== $b"
  "build-bench/bench/$b"
done
