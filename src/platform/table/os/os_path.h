// os_path.h: the parts of a path, and a path made absolute or relative, for the code above
// the file layer (which does not use std::filesystem itself).
//
// Invariants:
//  1. Only absolute_path asks the system (for the current directory); the rest is work on
//     the text alone and never fails.
//  2. directory_of never answers "": a bare name's directory is ".".
#pragma once

#include <string>

namespace qv {

// The last part of `path` ("PEOPLE.DBF" of "/data/PEOPLE.DBF").
std::string file_name_of(const std::string& path);
// The directory that holds `path`: "/data" of "/data/PEOPLE.DBF", "." of "PEOPLE.DBF".
std::string directory_of(const std::string& path);
// `path` from the root, with "." and ".." steps taken out ("" when the current directory
// cannot be found).
std::string absolute_path(const std::string& path);
// `path` (absolute) as seen from the directory `from` (absolute); `path` itself when it has
// no such form.
std::string relative_path(const std::string& path, const std::string& from);
// `name` in the directory `dir` (`name` itself when it is absolute).
std::string path_in(const std::string& dir, const std::string& name);

}  // namespace qv
