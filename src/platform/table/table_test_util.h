// table_test_util.h: file bytes and small tables for the engine's tests (their temporary
// directories are test::TempDir).
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbf_header.h"

namespace qv::tt {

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
