// os_replace.h: renames and removals of the file layer, and the durable replace.
//
// Invariants:
//  1. durable_replace leaves either the old file or the complete new one under the name,
//     also after a crash: the new file's bytes reach the disk (fsync) before the rename, and
//     the rename reaches it (fsync of the directory) before the call returns.
//  2. Every failure is the Fault "FILE: cannot VERB: reason" (os_fault); the file that was
//     to be moved in is left where it was, for the caller to remove.
//  3. Each rename, fsync and removal asks the fault hook first (os_fault_hook.h).
#pragma once

#include <string>

namespace qv {

// fsync of `from`, rename of `from` over `to`, fsync of the directory that holds `to`.
void durable_replace(const std::string& from, const std::string& to);

// The same, but only when nothing holds the name `to` (a link counts): never replaces. A
// taken name is the Fault "TO: cannot create: File exists", `from` left where it was.
void durable_place_new(const std::string& from, const std::string& to);

// A plain rename (one directory entry moved over another), not yet made durable.
void rename_file(const std::string& from, const std::string& to);

// fsync of the directory that holds `path`, so that a rename in it is durable. A file
// system that cannot open or sync a directory at all is left as it is.
void sync_directory_of(const std::string& path);

// Removes `path`; true when it is gone (or was never there). Never throws: for the
// clean-up of files that a failed operation leaves behind.
bool remove_file(const std::string& path);

}  // namespace qv
