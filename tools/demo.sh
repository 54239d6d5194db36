#!/usr/bin/env bash
# Installs what is missing, builds Quorvel, writes a demo directory of sample tables
# (demo/) and starts the editor in it. Until the editor is built, shows the demo tables
# through the companion tool.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
top=$PWD
if [ ! -d demo ]; then
  build/src/app/quorvel-db demo demo
fi
cd demo
if [ -x "$top/build/src/app/quorvel" ]; then
  exec "$top/build/src/app/quorvel"
fi
for f in *.DBF; do "$top/build/src/app/quorvel-db" info "$f"; echo; done
