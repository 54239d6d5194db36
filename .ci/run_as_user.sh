#!/usr/bin/env bash
# Runs one GoogleTest case of TEST_PROGRAM as the unprivileged user quorvel-ci (made when
# missing) and fails unless it ran and passed: as root the case would skip itself.
# usage: .ci/run_as_user.sh TEST_PROGRAM SUITE.CASE
# The program is copied into a fresh directory that the user can read, since the build
# folder may lie under a home that only root may enter.
set -euo pipefail
program=$1
case_name=$2
user=quorvel-ci
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: $case_name already ran unskipped in the suite"
  exit 0
fi
id -u "$user" >/dev/null 2>&1 ||
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
cp "$program" "$dir/"
log="$dir/log"
(cd "$dir" && runuser -u "$user" -- env TMPDIR=/tmp "./$(basename "$program")" \
  --gtest_filter="$case_name") > "$log" 2>&1 || { cat "$log"; exit 1; }
cat "$log"
grep -qF "[  PASSED  ] 1 test" "$log" || { echo "$case_name did not run as $user"; exit 1; }
