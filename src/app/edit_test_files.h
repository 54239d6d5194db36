// edit_test_files.h: for the edit commands' tests, a file's bytes read and written whole, to
// save the files of a fixture and put them back between failure points.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "temp_dir.h"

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

// A table, its memo file and its index in a folder of their own; save() keeps their bytes
// once the fixture has made them, restore() puts them back.
struct SavedFiles {
  test::TempDir dir;
  std::string table, memo, index;
  std::vector<std::string> saved;  // table, memo, index
  SavedFiles(const std::string& name, const std::string& index_name)
      : table(dir.file(name + ".DBF")),
        memo(dir.file(name + ".DBT")),
        index(dir.file(index_name)) {}
  void save() {
    saved.clear();
    for (const std::string* f : {&table, &memo, &index}) saved.push_back(file_bytes(*f));
  }
  void restore() const {
    put_bytes(table, saved[0]);
    put_bytes(memo, saved[1]);
    put_bytes(index, saved[2]);
  }
};

}  // namespace qv::edit_test
