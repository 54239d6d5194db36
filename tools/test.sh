#!/usr/bin/env bash
# Installs what is missing, builds everything in build/ and runs every test.
# usage: tools/test.sh [CMAKE_OPTION...]   (e.g. -DQUORVEL_WERROR=ON, as CI gives)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BENCH=ON -DQUORVEL_WERROR=OFF "$@" \
  >/dev/null
cmake --build build -j "$(nproc)"
cd build
ctest --output-on-failure -j "$(nproc)" --timeout 600
