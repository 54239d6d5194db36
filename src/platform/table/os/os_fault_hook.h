// os_fault_hook.h: the one place where tests make the file layer's system calls fail.
//
// Invariants:
//  1. With no hook set (the program's normal state) every operation goes to the system.
//  2. The hook is asked before every write, fsync, rename, truncate and remove the file layer
//     does, with the path the operation works on; a non-zero errno it returns makes that
//     operation fail with that errno before anything is done, exactly as if the system had
//     refused it.
//  3. Reads, opens and locks never ask the hook.
#pragma once

#include <functional>
#include <string>

namespace qv {

enum class OsOp { Write, Sync, Rename, Truncate, Remove };

using OsFaultHook = std::function<int(OsOp, const std::string& path)>;

// Tests only: sets (or, with an empty hook, clears) the hook for the whole process.
void set_os_fault_hook(OsFaultHook hook);

// The layer's own check before an operation: the errno to fail with, or 0 to go on. Sets
// errno when it returns non-zero.
int injected_os_fault(OsOp op, const std::string& path);

}  // namespace qv
