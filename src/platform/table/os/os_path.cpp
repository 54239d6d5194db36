// os_path.cpp: path parts through std::filesystem::path.
#include "os_path.h"

#include <filesystem>

namespace qv {

// Each helper hands its text to std::filesystem::path, lets that type do the parsing, and gives
// back a plain string, so callers need not handle the library type.
std::string file_name_of(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

std::string directory_of(const std::string& path) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  return dir.empty() ? "." : dir;
}

std::string absolute_path(const std::string& path) {
  std::error_code error;
  // The error_code overload yields an empty path on failure instead of throwing, and normalizing
  // an empty path leaves it empty.
  return std::filesystem::absolute(path, error).lexically_normal().string();
}

std::string relative_path(const std::string& path, const std::string& from) {
  const std::filesystem::path relative = std::filesystem::path(path).lexically_relative(from);
  return relative.empty() ? path : relative.string();
}

std::string path_in(const std::string& dir, const std::string& name) {
  return (std::filesystem::path(dir) / name).string();
}

}  // namespace qv
