// new_file.cpp: exclusive creation under random names, the mode and group taken over, the
// rename into place, and the sweep of work files that dead processes left.
#include "new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "fault.h"
#include "ofd_lock.h"
#include "os_fault_hook.h"
#include "os_files.h"
#include "os_replace.h"

namespace qv {
namespace {

constexpr std::uint64_t kHeldMark = 0;  // byte locked while a NewFile holds its work file
constexpr int kNameTries = 100;

// The directory part of `path` with its slash ("" for a bare name).
std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string random_letters() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string s(6, ' ');
  for (char& c : s) c = kLetters[pick(device)];
  return s;
}

// The work file under a name not taken, locked and still named (a sweep that took its lock
// before this process did may have removed the name: then another).
TableFile create_work_file(const std::string& pattern_start, const std::string& target) {
  for (int tries = 0; tries < kNameTries; ++tries) {
    const std::string name = pattern_start + random_letters();
    const int fd =
        injected_os_fault(OsOp::Create, name) != 0
            ? -1
            : ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      os_fault(target, "create");
    }
    TableFile f(fd, name);
    struct stat st {};
    if (try_lock(fd, kHeldMark, 1, LockKind::Exclusive, name) && ::fstat(fd, &st) == 0 &&
        st.st_nlink > 0)
      return f;
  }
  throw Fault(target + ": cannot create: no free name for the new file");
}

void take_mode_and_group(TableFile& f, const struct stat& model) {
  struct stat own {};
  if (::fstat(f.fd(), &own) == 0 && own.st_gid != model.st_gid)
    (void)::fchown(f.fd(), static_cast<uid_t>(-1), model.st_gid);  // left as is when refused
  (void)::fchmod(f.fd(), model.st_mode & 0777);
}

// Mode and group of the first regular file among `like` (invariant 3).
void take_mode_and_group(TableFile& f, const std::vector<std::string>& like) {
  for (const std::string& model : like) {
    struct stat st {};
    if (::lstat(model.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      take_mode_and_group(f, st);
      return;
    }
  }
}

// Removes `path` when it is a file of its own whose byte 0 nobody holds locked: a work file
// whose process died.
bool remove_unheld_file(const std::string& path) {
  if (injected_os_fault(OsOp::Open, path) != 0) return false;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const TableFile f(fd, path);  // closed after the removal, so the lock holds until then
  return try_lock(fd, kHeldMark, 1, LockKind::Exclusive, path) && remove_file(path);
}

}  // namespace

NewFile::NewFile(const std::string& target, std::vector<std::string> like,
                 const std::string& prefix)
    : target_(target) {
  file_ = create_work_file(folder_of(target) + prefix, target);
  work_ = file_.name();
  if (like.empty()) like.push_back(target);
  take_mode_and_group(file_, like);
}

NewFile::NewFile(NewFile&& other) noexcept
    : file_(std::move(other.file_)),
      work_(std::move(other.work_)),
      target_(std::move(other.target_)) {
  other.work_.clear();
}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
  if (this != &other) {
    discard();
    file_ = std::move(other.file_);
    work_ = std::move(other.work_);
    target_ = std::move(other.target_);
    other.work_.clear();
  }
  return *this;
}

NewFile::~NewFile() { discard(); }

void NewFile::take_mode_of(const TableFile& f) {
  struct stat st {};
  if (::fstat(f.fd(), &st) == 0) take_mode_and_group(file_, st);
}

void NewFile::put_in_place() {
  durable_replace(work_, target_);
  placed();
}

void NewFile::put_new() {
  try {
    durable_place_new(work_, target_);
  } catch (...) {
    discard();
    throw;
  }
  placed();
}

void NewFile::placed() {
  unlock(file_.fd(), kHeldMark, 1);
  file_.set_name(target_);
  work_.clear();
}

void NewFile::discard() noexcept {
  if (work_.empty()) return;
  file_.close();
  remove_file(work_);
  work_.clear();
}

std::string unused_name_beside(const std::string& target, const std::string& prefix,
                               const std::string& suffix) {
  for (int tries = 0; tries < kNameTries; ++tries) {
    const std::string name = folder_of(target) + prefix + random_letters() + suffix;
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 && errno == ENOENT) return name;
  }
  throw Fault(target + ": cannot create: no free name for the new file");
}

void sweep_work_files(const std::string& path, const std::string& prefix) {
  const std::string dir = folder_of(path);
  for (const std::string& name : directory_names(dir).value_or(std::vector<std::string>{}))
    if (name.rfind(prefix, 0) == 0) remove_unheld_file(dir + name);
}

}  // namespace qv
