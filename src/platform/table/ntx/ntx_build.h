// ntx_build.h: writing a whole index from its pairs, bottom-up, into a new file.
//
// Invariants:
//  1. The file is written beside the target under a temporary name and renamed over it at
//     the end (or, staged, to the name given), so the target is either the old file or the
//     complete new one.
//  2. Pages are written in the order they complete (every page after its children), so
//     the file grows sequentially and the build holds one page per level in memory.
//  3. Every leaf is at one depth and every page but the root holds at least half of the
//     maximum; the pages are as full as that allows.
//  4. The temporary file (".ntx-build-" and six letters, a NewFile of new_file.h) is locked
//     while the build writes it; every build first removes the temporary files in its
//     directory that nobody holds locked (builds that were killed).
//  5. The new file takes the mode and group of the index it replaces, else those of
//     `mode_like` (its table).
#pragma once

#include <cstdint>
#include <string>

#include "ntx_key_list.h"

namespace qv {

struct NtxBuildOptions {
  std::string key_expression;  // stored as given (at most 250 characters)
  std::uint16_t key_decimals = 0;
  bool unique = false;  // keep only the first record of each key
  std::uint16_t max_items = 0;  // keys per page; 0: the engine's choice for the key size
};

// Sorts `pairs` and writes the index; returns the number of entries written. A new index
// takes the mode and group of `mode_like` (its table) when it replaces none.
std::uint64_t build_ntx(const std::string& path, const NtxBuildOptions& options, NtxKeyList& pairs,
                        const std::string& mode_like = {});
// The same, but the whole new file is put under the name `staged` (beside `path`), not over
// `path`: a pack puts it in place later, together with its table. It takes the mode and
// group of `path` (else of `mode_like`), the file it is to replace.
std::uint64_t build_ntx_staged(const std::string& path, const std::string& staged,
                               const NtxBuildOptions& options, NtxKeyList& pairs,
                               const std::string& mode_like = {});

}  // namespace qv
