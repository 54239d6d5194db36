// table_files.h: file names as the users type them, and directory listings.
//
// Invariants:
//  1. A drive prefix ("C:NAME.DBF", any letter, either case) names a directory: the value of
//     the environment variable QUORVEL_DRIVE_<LETTER> when it is set and not empty, else the
//     current directory. The rest of the name may hold a directory path of its own.
//  2. The last part of a name is matched without regard to case against the directory's
//     entries; an entry spelled exactly as typed wins over other spellings. A name that
//     matches nothing resolves to the name as typed (so new files take the typed spelling).
//  3. Listing returns regular files only, in the order the directory holds them.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "memo_format.h"

namespace qv {

// The name with its drive prefix replaced by the drive's directory.
std::string apply_drive(std::string_view name);
// apply_drive, then the case-insensitive match of the last part.
std::string resolve_path(std::string_view name);
bool file_exists(std::string_view name);

// The memo file of a table whose memos are of `format`: an existing file of the format's
// extension (.DBT, .FPT) beside it in any case, else (for a new one) the table's name with
// the extension in lower case when the table's is written in lower case, upper case
// otherwise.
std::string memo_path_for(const std::string& table_path, MemoFormat format = MemoFormat::Dbt3);

struct DirEntry {
  std::string name;  // as the directory holds it, with extension
  std::uint64_t size = 0;
  std::time_t modified = 0;
  bool read_only = false;
};
// ADIR: the regular files whose names match `pattern` ("*.DBF", "C:*.NTX", "dir/A?.DBF"),
// case-insensitively, in directory order.
std::vector<DirEntry> list_files(std::string_view pattern);

// '*' any run, '?' one character; case-insensitive.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace qv
