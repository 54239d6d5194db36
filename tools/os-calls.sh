#!/usr/bin/env bash
# Fails when code above the file layer calls the operating system's file operations itself.
#
# Everything the program does with files goes through src/platform/table/os (doc/file-layer.md):
# there a failure reads the same everywhere and the fault hook can fail any step. This check
# reads every .cpp and .h under src/ outside that folder and reports each call of a file
# operation (open, stat, unlink, rename, mkdir, readdir, pread, fsync, ...), each use of
# std::filesystem or a file stream, and each include of their headers. Comments are left out.
# Tests (*_test.cpp, *_test*.h, *test_util*.h) and src/testing may use them; bench/ and fuzz/
# lie outside src/. A justified exception (standard input, the terminal) is a line of
# tools/os-calls.allow: the file, the call, and why.
# usage: tools/os-calls.sh   (exit 0: none found; 1: each one found is listed)
set -euo pipefail
cd "$(dirname "$0")/.."

# Called plainly, as ::name or as std::name.
calls='open|openat|openat2|creat|unlink|unlinkat|rename|renameat|renameat2|link|linkat|symlink'
calls+='|symlinkat|readlink|readlinkat|mkdir|mkdirat|rmdir|mkdtemp|mkstemp|mkostemp|tmpfile'
calls+='|tmpnam|opendir|fdopendir|readdir|closedir|scandir|stat|lstat|fstat|fstatat|statx'
calls+='|statfs|fstatfs|truncate|ftruncate|fallocate|posix_fallocate|fopen|freopen|fdopen'
calls+='|pread|pwrite|preadv|pwritev|fsync|fdatasync|sync_file_range|access|faccessat|chmod'
calls+='|fchmod|fchmodat|chown|fchown|lchown|fchownat|utime|utimes|futimes|utimensat|lseek'
calls+='|realpath|remove|flock|lockf|fcntl|mmap'
# Called only as ::name (plain read, write and close are common names of members).
qualified='read|write|close|dup|dup2|dup3'
pattern="(?<![\\w.>:])(?<![\\w>*&] )(?:std::)?\\b(?:${calls})\\s*\\(" # a call, not a declaration
pattern+="|\\breturn\\s+(?:std::)?(?:${calls})\\s*\\("
pattern+="|(?<![\\w>.])::(?:${calls}|${qualified})\\s*\\("
pattern+='|std::filesystem|\bstd::[io]?fstream\b|\bstd::filebuf\b'
pattern+='|#\s*include\s*<(?:filesystem|fstream|dirent\.h|fcntl\.h|sys/stat\.h|sys/file\.h)>'

allowed() {  # FILE CALL: a line of tools/os-calls.allow lets it
  grep -qE "^$1[[:space:]]+$2([[:space:]]|$)" tools/os-calls.allow
}

found=0
while IFS= read -r file; do
  # Comments out (a // to the end of the line), line numbers kept.
  while IFS=: read -r line text; do
    call=$(sed -E 's/^#\s*include\s*<([^>]*)>.*/<\1>/; s/^return\s+//; s/^[:]+//; s/^std:://; s/\s*\($//' \
      <<<"$text")
    allowed "$file" "$call" && continue
    echo "$file:$line: $call: a file operation above the file layer (doc/file-layer.md)"
    found=1
  done < <(sed -E 's://.*$::' "$file" | grep -noP "$pattern" || true)
done < <(find src -path src/platform/table/os -prune -o -path src/testing -prune -o \
  \( -name '*.cpp' -o -name '*.h' \) ! -name '*_test.cpp' ! -name '*_test*.h' \
  ! -name '*test_util*.h' -print | sort)
exit "$found"
