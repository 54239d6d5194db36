// temp_dir.cpp: TempDir over mkdtemp and std::filesystem::remove_all.
#include "temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace qv::test {

TempDir::TempDir(std::string_view prefix, const std::string& base) {
  std::string pattern = base;
  while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  // Base "/tmp//" with prefix "unit" gives "/tmp/unit-XXXXXX" here.
  pattern.append("/").append(prefix).append("-XXXXXX");
  // mkdtemp overwrites the six X's in place, so it needs this writable copy, which then holds the
  // real name.
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a directory " + pattern + ": " + std::strerror(errno));
  path_ = pattern;
}

TempDir::~TempDir() {
  // Passing an error_code makes remove_all report file-system errors instead of throwing, as an
  // exception leaving a destructor would terminate the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string TempDir::default_base() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

}  // namespace qv::test
