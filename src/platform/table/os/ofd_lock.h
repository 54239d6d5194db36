// ofd_lock.h: single-try byte-range locks that belong to one open file description.
//
// Open-file-description locks (fcntl F_OFD_SETLK) are owned by the open file, not by the
// process: two opens of one file in one process refuse each other exactly as two programs
// do, closing one descriptor never drops the locks of another, and they conflict with the
// ordinary POSIX (F_SETLK) locks that other programs take on the same bytes.
// Invariants:
//  1. Every call tries once and never waits.
//  2. try_lock returns false only when another lock holder conflicts; any other failure of
//     the system call is a Fault naming the file.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

enum class LockKind { Shared, Exclusive };

bool try_lock(int fd, std::uint64_t offset, std::uint64_t length, LockKind kind,
              const std::string& file_name);
void unlock(int fd, std::uint64_t offset, std::uint64_t length);
// True when a lock held through another open file description (or by another program)
// overlaps the range. Only asks: takes and disturbs nothing.
bool locked_elsewhere(int fd, std::uint64_t offset, std::uint64_t length,
                      const std::string& file_name);

}  // namespace qv
