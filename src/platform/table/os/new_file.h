// new_file.h: the one way the engine creates a file. A new file is made beside the name it is
// for, under a name of its own that no one can guess, written whole there, and only then
// given its name by a rename; what the name held before is replaced, never written.
//
// Invariants:
//  1. The work file is made with O_CREAT | O_EXCL | O_NOFOLLOW under `prefix` and six random
//     letters and digits, in the target's directory (so the rename stays on one file
//     system): no name planted before it, link or file, is ever opened or followed.
//  2. While a NewFile holds its work file it holds a lock on the file's byte 0, so that
//     sweep_work_files removes only the work files of processes that died; the lock is
//     dropped when the file takes its name.
//  3. Before anything is written the work file takes the permission bits (rwx for user,
//     group and others; no set-id or sticky bit) and the group of the first of its `like`
//     names that is a regular file, looked at without following a link: by default the
//     target, the file it replaces. With none it keeps 0666 less the umask and the group the
//     directory gives. A group the user may not give (not one of the user's) is left as it
//     is, as is a mode the file system cannot store.
//  4. put_in_place() is durable_replace (os_replace.h): the bytes reach the disk, the rename
//     over the target, the directory synced. A link at the target is replaced by the rename.
//  5. put_new() gives the name only when nothing holds it (a link counts): it never replaces.
//  6. A NewFile that goes before it is put in place removes its work file.
#pragma once

#include <string>
#include <vector>

#include "table_file.h"

namespace qv {

inline constexpr const char* kWorkFilePrefix = ".qvnew-";

class NewFile {
 public:
  NewFile() = default;
  // Creates the work file for `target`, with the mode and group of the first regular file
  // of `like` (empty: the target itself).
  explicit NewFile(const std::string& target, std::vector<std::string> like = {},
                   const std::string& prefix = kWorkFilePrefix);
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&& other) noexcept;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile();

  TableFile& file() { return file_; }
  const std::string& work_name() const { return work_; }
  const std::string& target() const { return target_; }
  bool holds_work_file() const { return !work_.empty(); }

  // Gives the work file the target's name, replacing what the name held (invariant 4). The
  // file stays open, named the target.
  void put_in_place();
  // The same without replacing: the Fault "TARGET: cannot create: File exists" when the
  // name is taken, and the work file is removed.
  void put_new();
  // Takes the mode and group of the open file `f` instead (the file it replaces, open here:
  // also when its name is a link).
  void take_mode_of(const TableFile& f);
  // Closes and removes the work file (nothing when it was put in place).
  void discard() noexcept;

 private:
  void placed();

  TableFile file_;
  std::string work_, target_;
};

// A name beside `target`, `prefix` and six random letters and digits and `suffix`, that
// nothing holds now: for a file that NewFile puts there whole (never one opened first).
std::string unused_name_beside(const std::string& target, const std::string& prefix,
                               const std::string& suffix);

// Removes the work files of `prefix` in the directory of `path` that no NewFile holds
// (invariant 2): those of processes that were killed.
void sweep_work_files(const std::string& path, const std::string& prefix = kWorkFilePrefix);

}  // namespace qv
