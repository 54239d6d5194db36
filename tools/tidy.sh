#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every file of src/ (the platform, the
# command layer, the programs, the test support and the unit tests beside the code), and fails
# on any finding. Uses build/compile_commands.json (made by tools/test.sh, or by any configure
# of build/).
# usage: tools/tidy.sh [FILE-REGEX]   (default: all of src/)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/compile_commands.json ] ||
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BENCH=ON >/dev/null
filter=${1:-'/src/'}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
run-clang-tidy -p build -j "$(nproc)" -quiet "$filter" >"$log" 2>&1 || { cat "$log"; exit 1; }
if grep -E "(warning|error): " "$log"; then
  echo "clang-tidy: findings above"
  exit 1
fi
echo "clang-tidy: no findings in $(grep -c '^clang-tidy' "$log") files"
