// lock_reach.cpp: local-only locks told from the mount table (lock_reach.h).
#include "lock_reach.h"

#include <sys/sysmacros.h>

#include <optional>
#include <sstream>
#include <vector>

#include "os_files.h"

namespace qv {
namespace {

std::string g_mountinfo_path;

// Runs of spaces yield no empty words, so "a  b" gives two. The views point into `line`, whose
// text must outlive them.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) out.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Compares whole comma-separated entries, so "local_lock=none" does not pass for "local_lock=all".
// An option list that is empty still gets one pass, with an empty entry.
bool has_option(std::string_view options, std::string_view option) {
  std::size_t at = 0;
  while (at <= options.size()) {
    const std::size_t end = std::min(options.find(',', at), options.size());
    if (options.substr(at, end - at) == option) return true;
    at = end + 1;
  }
  return false;
}

// The sign that locks stay local on a mount of `type` with super block `options`, or "".
std::string local_sign(std::string_view type, std::string_view options) {
  if (type == "nfs" || type == "nfs4") {
    // The first sign found in this order is the one reported. Being a literal, it outlives the
    // mount text.
    for (const char* o : {"local_lock=posix", "local_lock=all", "nolock"})
      if (has_option(options, o)) return o;
  } else if (type == "cifs" || type == "smb3") {
    if (has_option(options, "nobrl")) return "nobrl";
  } else if (type == "fuse.sshfs") {
    return "locks kept by this machine";
  }
  return "";
}

}  // namespace

LockReach lock_reach_in(std::string_view mountinfo, unsigned major, unsigned minor) {
  const std::string device = std::to_string(major) + ":" + std::to_string(minor);
  LockReach reach;
  std::size_t at = 0;
  while (at < mountinfo.size()) {
    const std::size_t end = std::min(mountinfo.find('\n', at), mountinfo.size());
    const std::vector<std::string_view> w = words(mountinfo.substr(at, end - at));
    at = end + 1;
    if (w.size() < 3 || w[2] != device) continue;
    // Six fixed fields (0 to 5) come first, then zero or more optional ones, so the separator has
    // to be searched for. With one optional field such as "shared:9", the "-" is word 7, the type
    // word 8 and the options word 10.
    std::size_t dash = 6;
    while (dash < w.size() && w[dash] != "-") ++dash;
    if (dash + 1 >= w.size()) continue;  // no separator, or no type after it
    const std::string_view type = w[dash + 1];
    const std::string_view options = dash + 3 < w.size() ? w[dash + 3] : "";
    // The last line for the device is the mount on top.
    reach.file_system = type;
    // Each matching line overwrites all three members, so a later mount without a sign clears
    // local_only set by an earlier one.
    reach.sign = local_sign(type, options);
    reach.local_only = !reach.sign.empty();
  }
  return reach;
}

LockReach lock_reach_of(const std::string& path) {
  const FileInfo info = file_info(path);
  if (info.kind == FileKind::Missing) return {};
  const std::optional<std::string> text =
      read_whole_file(g_mountinfo_path.empty() ? "/proc/self/mountinfo" : g_mountinfo_path);
  if (!text) return {};
  // The status call gives one packed device number, while the mount table prints its two halves in
  // decimal; splitting it makes them comparable.
  const auto device = static_cast<dev_t>(info.identity.device);
  return lock_reach_in(*text, ::major(device), ::minor(device));
}

std::string local_locks_warning(const LockReach& reach) {
  if (!reach.local_only) return "";
  return "locks stay on this machine (" + reach.file_system + ", " + reach.sign + ")";
}

// Holds for the whole process from the next lock_reach_of call, since that reads the mount table
// afresh each time.
void set_mountinfo_path(const std::string& path) { g_mountinfo_path = path; }

}  // namespace qv
