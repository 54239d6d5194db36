#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the platform, the screen functions, the
# test support and quorvel-db, and fails on any finding. Uses build/compile_commands.json
# (made by tools/test.sh, or by any configure of build/).
# usage: tools/tidy.sh [FILE-REGEX]   (default: all of the above)
# The command layer is left out: the clang-tidy of Debian 12 cannot parse std::source_location
# in GCC 12's library, which the procedures use.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/compile_commands.json ] ||
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BENCH=ON >/dev/null
filter=${1:-'/src/(platform|screen|testing)/|/src/app/db_'}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
run-clang-tidy -p build -j "$(nproc)" -quiet "$filter" >"$log" 2>&1 || { cat "$log"; exit 1; }
if grep -E "(warning|error): " "$log"; then
  echo "clang-tidy: findings above"
  exit 1
fi
echo "clang-tidy: no findings in $(grep -c '^clang-tidy' "$log") files"
