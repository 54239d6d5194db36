// table_files.cpp: drive prefixes, case-insensitive names, ADIR.
#include "table_files.h"

#include <cctype>
#include <cstdlib>

#include "dbf_header.h"
#include "os_files.h"

namespace qv {
namespace {

// Turns file names as typed into paths on the disk, and lists files by pattern. A name passes
// through apply_drive, then split_path, and only its last part is compared with the directory's
// entries. file_exists and memo_path_for end in resolve_path, while list_files takes the same
// first steps and matches with wildcard_match instead. No state is kept between calls.
struct Split {
  std::string dir;  // "" for the current directory, else ending in '/'
  std::string leaf;
};

Split split_path(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  // The slash stays with the directory, so dir + leaf gives the path back: "dir/A.DBF" splits into
  // "dir/" and "A.DBF".
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

}  // namespace

std::string apply_drive(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    const std::string var = std::string("QUORVEL_DRIVE_") + letter;
    const char* dir = std::getenv(var.c_str());
    std::string rest(name.substr(2));
    if (dir == nullptr || *dir == '\0') return rest;
    std::string d(dir);
    // With the variable at "/data", "c:T.DBF" becomes "/data/T.DBF"; the slash is added only where
    // it is lacking.
    if (d.back() != '/') d += '/';
    return d + rest;
  }
  return std::string(name);
}

std::string resolve_path(std::string_view name) {
  const std::string path = apply_drive(name);
  const Split s = split_path(path);
  if (s.leaf.empty()) return path;
  if (name_info(path).kind != FileKind::Missing) return path;  // spelled exactly as it is
  // A directory that cannot be listed counts as empty, and the name comes back as typed. Where
  // several entries differ only in case, the first one listed is taken.
  for (const std::string& entry : directory_names(s.dir).value_or(std::vector<std::string>{}))
    if (equal_ignoring_case(entry, s.leaf)) return s.dir + entry;
  return path;
}

bool file_exists(std::string_view name) { return is_regular_file(resolve_path(name)); }

std::string memo_path_for(const std::string& table_path, MemoFormat format) {
  const Split s = split_path(table_path);
  const auto dot = s.leaf.rfind('.');
  const std::string base = dot == std::string::npos ? s.leaf : s.leaf.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : s.leaf.substr(dot + 1);
  // The first letter of the extension alone decides: "t.dbf" asks for a lower-case one, "t.Dbf"
  // does not.
  const bool lower = !ext.empty() && std::islower(static_cast<unsigned char>(ext[0]));
  std::string extension(memo_extension(format));
  if (lower)
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string wanted = s.dir + base + "." + extension;
  return resolve_path(wanted);
}

bool wildcard_match(std::string_view p, std::string_view n) {
  // star is the place of the last '*' met and mark the end of the run it has taken so far. Going
  // back to the last '*' is enough, as an earlier one gains nothing by taking more.
  std::size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  auto same = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
  };
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && same(p[pi], n[ni])))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last '*' takes one more character and the pattern resumes after it. For
      // "*.DBF" against "A.B.DBF", the first '.' matches but 'D' fails on 'B', so the run grows
      // until it holds "A.B".
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // Only stars may be left over, since they match an empty run: "A*" matches "A", "A?" does not.
  return pi == p.size();
}

std::vector<DirEntry> list_files(std::string_view pattern) {
  const Split s = split_path(apply_drive(pattern));
  std::vector<DirEntry> out;
  for (const std::string& entry : directory_names(s.dir).value_or(std::vector<std::string>{})) {
    // The name is tested first, so file_info is asked only about entries that match.
    if (!wildcard_match(s.leaf, entry)) continue;
    const FileInfo info = file_info(s.dir + entry);
    if (info.kind != FileKind::Regular) continue;
    out.push_back({entry, info.size, info.modified, !may_write(s.dir + entry)});
  }
  return out;
}

}  // namespace qv
