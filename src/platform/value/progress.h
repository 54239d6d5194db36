// progress.h: how a long operation over the records of a table tells how far it has come.
//
// The operation calls the function now and then (once per block of records, never for each
// record, and once at the end) with the records done and the total (0 when the total is not
// known). Whoever passed the function decides whether and how often to show it: quorvel-db
// draws a line on a terminal (src/app/progress_line.h). The editor's long commands (index
// creation, copy, append, pack) draw their running counts into their dialogs instead; the
// console shows the screen at most a few dozen times a second during long work
// (console_backend.h), so a count written into the screen for every record stays a memory
// write there.
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// How many records pass between two calls.
constexpr std::uint32_t kProgressEvery = 4096;

}  // namespace qv
