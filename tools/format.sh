#!/usr/bin/env bash
# Checks every C++ file the repository holds (*.cpp, *.h) against .clang-format and fails on
# any difference, listing the places; --fix rewrites the files instead.
# usage: tools/format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "clang-format: the files above differ from .clang-format (tools/format.sh --fix)"
  exit 1
fi
echo "clang-format: ${#files[@]} files as .clang-format has them"
