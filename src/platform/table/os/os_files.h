// os_files.h: what the code above the file layer asks of the file system besides reading and
// writing one open file: what a name holds, a directory's names, a whole small file read, a
// directory made.
//
// Invariants:
//  1. Nothing here writes or creates a file; make_directory is the one call that makes
//     anything (a directory, with 0777 less the umask).
//  2. The questions (file_info, name_info, directory_names, may_write) never throw: a name
//     the system cannot look at holds FileKind::Missing, a directory it cannot read has no
//     names. The demands (file_size, list_directory) raise the Fault
//     "PATH: cannot VERB: reason" (os_fault).
//  3. Every call asks the fault hook first (Stat, List, Open, Read or Create): an injected
//     errno answers as the system's own refusal would.
//  4. Names come in the order the directory holds them, "." and ".." left out.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "table_file.h"

namespace qv {

enum class FileKind { Missing, Regular, Directory, Link, Other };

struct FileInfo {
  FileKind kind = FileKind::Missing;
  std::uint64_t size = 0;
  std::time_t modified = 0;
  TableFile::Identity identity;  // device and inode
};

// What `path` holds, following a link (stat).
FileInfo file_info(const std::string& path);
// What the name `path` itself holds: a link is FileKind::Link (lstat).
FileInfo name_info(const std::string& path);
inline bool is_regular_file(const std::string& path) {
  return file_info(path).kind == FileKind::Regular;
}
// True when the name holds a regular file of its own, not a link to one.
inline bool holds_own_file(const std::string& path) {
  return name_info(path).kind == FileKind::Regular;
}
// The size of the file `path` names; the Fault "PATH: cannot stat: reason" when there is none.
std::uint64_t file_size(const std::string& path);
// True when this process may write the file (access W_OK).
bool may_write(const std::string& path);

// The names in `dir` ("" is the current directory), or nothing when it cannot be read.
std::optional<std::vector<std::string>> directory_names(const std::string& dir);
// The same, or the Fault "DIR: cannot list the directory: reason".
std::vector<std::string> list_directory(const std::string& dir);

// The bytes of a small file read from its start to its end (also one whose size the system
// does not know ahead, as those under /proc), or nothing when it cannot be opened or read.
std::optional<std::string> read_whole_file(const std::string& path);

// Makes the directory `path`; true when it was made or the name was taken already (what
// it holds is the caller's to find out).
bool make_directory(const std::string& path);

}  // namespace qv
