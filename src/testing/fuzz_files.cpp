// fuzz_files.cpp: a fuzz target's folder and its file images.
#include "fuzz_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace qv::test {

const TempDir& fuzz_dir(std::string_view prefix) {
  static const TempDir* const dir = [prefix] {
    const char* base = std::getenv("TMPDIR");
    const auto* made = new TempDir(prefix, base && *base ? base : "/dev/shm");
    std::atexit([] { std::filesystem::remove_all(dir->path()); });
    return made;
  }();
  return *dir;
}

// The folder is the process's own (mkdtemp, mode 0700) and each input rewrites the same
// names, so the file is truncated in place; O_NOFOLLOW still refuses a link at the name.
void write_fuzz_file(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  if (!bytes.empty() &&
      ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    std::abort();
  ::close(fd);
}

}  // namespace qv::test
