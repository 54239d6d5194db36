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

// Each input rewrites the same names in the process's own folder: the old file is removed and
// the new one made exclusively, so no name planted there is ever written through.
void write_fuzz_file(const std::string& path, std::string_view bytes) {
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  if (!bytes.empty() &&
      ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    std::abort();
  ::close(fd);
}

}  // namespace qv::test
