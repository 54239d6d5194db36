// lock_reach.h: whether the byte-range locks on a table's file reach the other machines
// that share it, as far as this machine can tell.
//
// Read from /proc/self/mountinfo, the line of the mount whose device (major:minor, field 3)
// is the file's st_dev; after the " - " separator come the file system type and, third,
// the super block's options:
//   36 35 0:52 / /srv/data rw,relatime shared:9 - nfs4 host:/data rw,vers=4.2,local_lock=none
// Locks stay on this machine (local_only) for:
//   | File system          | Sign                                         |
//   |----------------------|----------------------------------------------|
//   | nfs, nfs4            | local_lock=posix or local_lock=all, nolock   |
//   | cifs, smb3           | nobrl                                        |
//   | fuse.sshfs           | always (locks are kept by the local kernel)  |
// Invariants:
//  1. Only what is known counts: a file system not in the table, a device not found, or a
//     mountinfo that cannot be read all give local_only false.
//  2. Asking reads and changes nothing but the mount table and the file's status.
#pragma once

#include <string>
#include <string_view>

namespace qv {

struct LockReach {
  bool local_only = false;
  std::string file_system;  // the type of the mount found, "" when none was found
  std::string sign;  // why the locks stay local ("local_lock=all"), "" when they do not
};

// The answer for a file on device major:minor, from the text of a mountinfo file.
LockReach lock_reach_in(std::string_view mountinfo, unsigned major, unsigned minor);
// The answer for the file at `path`.
LockReach lock_reach_of(const std::string& path);
// One line for a user: "locks stay on this machine (nfs4, local_lock=all)"; "" when the
// locks are not known to stay local.
std::string local_locks_warning(const LockReach& reach);

// Tests only: read the mount table from `path` instead ("" for /proc/self/mountinfo).
void set_mountinfo_path(const std::string& path);

}  // namespace qv
