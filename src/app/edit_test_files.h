// edit_test_files.h: for the edit commands' tests, a file's bytes read and written whole, to
// save the files of a fixture and put them back between failure points.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace qv::edit_test {

inline std::string file_bytes(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::string bytes;
  if (!f) return bytes;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

inline void put_bytes(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace qv::edit_test
