// fuzz_files.h: the scratch folder of a fuzz target and the file images it writes there.
//
// A fuzz target runs one input after another in one process: its folder is made once, kept
// for the life of the process (never destroyed, so the exit handler can still use it) and
// removed at exit.
#pragma once

#include <string>
#include <string_view>

#include "temp_dir.h"

namespace qv::test {

// The process's folder, named after `prefix` on the first call; in memory (/dev/shm) unless
// TMPDIR says otherwise.
const TempDir& fuzz_dir(std::string_view prefix);

// `bytes` as the whole file `path`, made afresh (the old one removed); a failure aborts.
void write_fuzz_file(const std::string& path, std::string_view bytes);

}  // namespace qv::test
