// temp_dir.h: fresh scratch directories for tests, benchmarks and fuzz targets.
//
// Invariants:
//  1. A TempDir is a new, empty directory made by mkdtemp under `base` (by default $TMPDIR,
//     else /tmp), named PREFIX-XXXXXX; it is removed with everything in it when the object
//     goes.
//  2. A directory that cannot be made is a std::runtime_error, never a path left empty.
//  3. path() never ends in '/'; file(name) is path() + "/" + name.
#pragma once

#include <string>
#include <string_view>

namespace qv::test {

class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "qv", const std::string& base = default_base());
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const;

  // $TMPDIR when set and not empty, else /tmp.
  static std::string default_base();

 private:
  std::string path_;
};

}  // namespace qv::test
