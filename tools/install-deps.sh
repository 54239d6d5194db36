#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Quorvel need (sqlite3 is
# the peer that the benchmarks measure against, run once by the suite too; clang-format
# checks the layout of the sources).
# Skips the install when every package is already there; uses sudo when not root.
set -euo pipefail
packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libncurses-dev ncurses-term tmux python3 python3-dbf python3-dbfread clang clang-tidy
          clang-format libclang-rt-dev man-db groff-base gdal-bin sqlite3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
