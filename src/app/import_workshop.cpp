// import_workshop.cpp: making, holding and sweeping the work folders of imports.
#include "import_workshop.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "fault.h"
#include "new_file.h"
#include "ofd_lock.h"

namespace qv {
namespace {

constexpr const char* kPrefix = ".quorvel-import-";
constexpr const char* kHoldName = ".hold";
constexpr std::uint64_t kHoldByte = 0;

// A descriptor closed when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

int open_folder(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The hold file made in the folder at `path`, or a closed file when another program made it
// first (or the folder is gone).
TableFile make_hold(const std::string& path) {
  try {
    NewFile hold(path + "/" + kHoldName);
    hold.put_new();
    return std::move(hold.file());
  } catch (const Fault&) { return {}; }
}

// The folder's hold file, made when it has none.
TableFile open_hold(int folder, const std::string& path) {
  const int fd = ::openat(folder, kHoldName, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return TableFile(fd, path + "/" + kHoldName);
  return errno == ENOENT ? make_hold(path) : TableFile();
}

bool take_hold(int hold, const std::string& name) {
  return try_lock(hold, kHoldByte, 1, LockKind::Exclusive, name);
}

// The regular files of the open folder, then the folder itself (when that leaves it empty).
void remove_folder(int folder, const std::string& path) {
  DIR* listing = ::fdopendir(::dup(folder));
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
      ::unlinkat(folder, name.c_str(), 0);
  }
  ::closedir(listing);
  ::rmdir(path.c_str());
}

// Removes the work folder at `path` when no live import holds it.
void sweep_folder(const std::string& path) {
  const Fd folder(open_folder(path));
  if (folder.get() < 0) return;  // a link, a file, or not ours to open
  const TableFile hold = open_hold(folder.get(), path);
  if (!hold.is_open() || !take_hold(hold.fd(), path)) return;
  remove_folder(folder.get(), path);
}

}  // namespace

std::string directory_of_table(const std::string& table_path) {
  const std::string dir = std::filesystem::path(table_path).parent_path().string();
  return dir.empty() ? "." : dir;
}

// Housekeeping only: a directory that cannot be read, or a lock the system refuses, leaves
// the folders as they are and the import goes on.
void sweep_import_folders(const std::string& dir) {
  std::error_code error;
  try {
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(kPrefix, 0) == 0) sweep_folder(entry.path().string());
    }
  } catch (const std::exception&) {}
}

// A sweep that came between the folder's making and its hold file took the folder: then
// another one.
ImportWorkshop::ImportWorkshop(const std::string& table_path) {
  const std::string dir = directory_of_table(table_path);
  sweep_import_folders(dir);
  for (int tries = 0; tries < 6; ++tries) {
    std::string pattern = dir + "/" + kPrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) break;
    TableFile hold = make_hold(pattern);
    struct stat st {};
    if (hold.is_open() && take_hold(hold.fd(), pattern) && ::fstat(hold.fd(), &st) == 0 &&
        st.st_nlink > 0) {
      path_ = pattern;
      hold_ = std::move(hold);
      return;
    }
  }
  throw Fault(table_path + ": cannot make a work directory beside it");
}

ImportWorkshop::~ImportWorkshop() {
  const Fd folder(open_folder(path_));
  if (folder.get() >= 0) remove_folder(folder.get(), path_);
}

}  // namespace qv
