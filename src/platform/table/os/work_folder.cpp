// work_folder.cpp: making, holding and sweeping private work folders.
#include "work_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fault.h"
#include "new_file.h"
#include "ofd_lock.h"
#include "os_fault_hook.h"
#include "os_files.h"
#include "os_path.h"

namespace qv {
namespace {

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
  if (injected_os_fault(OsOp::Open, path) != 0) return -1;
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
  const std::string name = path + "/" + kHoldName;
  if (injected_os_fault(OsOp::Open, name) != 0) return {};
  const int fd = ::openat(folder, kHoldName, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return TableFile(fd, name);
  return errno == ENOENT ? make_hold(path) : TableFile();
}

bool take_hold(int hold, const std::string& name) {
  return try_lock(hold, kHoldByte, 1, LockKind::Exclusive, name);
}

// The regular files of the open folder, then the folder itself (when that leaves it empty).
void remove_folder(int folder, const std::string& path) {
  if (injected_os_fault(OsOp::List, path) != 0) return;
  DIR* listing = ::fdopendir(::dup(folder));
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (injected_os_fault(OsOp::Remove, path + "/" + name) == 0 &&
        ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
      ::unlinkat(folder, name.c_str(), 0);
  }
  ::closedir(listing);
  if (injected_os_fault(OsOp::Remove, path) == 0) ::rmdir(path.c_str());
}

// Removes the work folder at `path` when no live owner holds it.
void sweep_folder(const std::string& path) {
  const Fd folder(open_folder(path));
  if (folder.get() < 0) return;  // a link, a file, or not ours to open
  const TableFile hold = open_hold(folder.get(), path);
  if (!hold.is_open() || !take_hold(hold.fd(), path)) return;
  remove_folder(folder.get(), path);
}

// A new folder of `prefix` in `dir`, or "" when none can be made.
std::string make_folder(const std::string& dir, const std::string& prefix) {
  std::string pattern = dir + "/" + prefix + "XXXXXX";
  if (injected_os_fault(OsOp::Create, pattern) != 0 || !::mkdtemp(pattern.data())) return "";
  return pattern;
}

}  // namespace

// Housekeeping only: a directory that cannot be read, or a lock the system refuses, leaves
// the folders as they are and the owner goes on.
void sweep_work_folders(const std::string& dir, const std::string& prefix) {
  try {
    for (const std::string& name : directory_names(dir).value_or(std::vector<std::string>{}))
      if (name.rfind(prefix, 0) == 0) sweep_folder(path_in(dir, name));
  } catch (const std::exception&) {}
}

// A sweep that came between the folder's making and its hold file took the folder: then
// another one.
WorkFolder::WorkFolder(const std::string& beside, const std::string& prefix) {
  const std::string dir = directory_of(beside);
  sweep_work_folders(dir, prefix);
  for (int tries = 0; tries < 6; ++tries) {
    const std::string made = make_folder(dir, prefix);
    if (made.empty()) break;
    TableFile hold = make_hold(made);
    struct stat st {};
    if (hold.is_open() && take_hold(hold.fd(), made) && ::fstat(hold.fd(), &st) == 0 &&
        st.st_nlink > 0) {
      path_ = made;
      hold_ = std::move(hold);
      return;
    }
  }
  throw Fault(beside + ": cannot make a work directory beside it");
}

WorkFolder::~WorkFolder() {
  const Fd folder(open_folder(path_));
  if (folder.get() >= 0) remove_folder(folder.get(), path_);
}

}  // namespace qv
