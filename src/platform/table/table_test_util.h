// table_test_util.h: temporary directories and small tables for the engine's tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbf_header.h"

namespace qv::tt {

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/qvengineXXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_all(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::vector<FieldInfo> sample_fields() {
  return {{"NAME", 'C', 12, 0, 0},
          {"AMOUNT", 'N', 8, 2, 0},
          {"SINCE", 'D', 8, 0, 0},
          {"OK", 'L', 1, 0, 0},
          {"NOTES", 'M', 10, 0, 0}};
}

inline std::vector<FieldInfo> plain_fields() {
  return {{"NAME", 'C', 12, 0, 0}, {"QTY", 'N', 5, 0, 0}};
}

}  // namespace qv::tt
