// record_lock.h: the record lock of the current work area and the write of one field under
// it, for every command that changes a field of the current record.
//
//   | Screen place     | What                                                      |
//   |------------------|-----------------------------------------------------------|
//   | 24, 60           | "LOCKED" in YELLOWBLUE while the lock is held              |
//   | 10..14, 25..55   | the lock-failure box (SINGLEBOX, YELLOWRED) until a key    |
// Invariants:
//  1. LOCKED tries the lock once; taking it reads the record again, so a write under it
//     starts from the record as it is now.
//  2. write_under_lock writes only the named field and never returns with the lock held,
//     also when the write faults.
#pragma once

#include <string>

#include "quorvel_program.h"
#include "value.h"

namespace qv {

bool LOCKED(Program& p);

// Releases the current area's record lock when it goes, however the work under it ends.
class LockRelease {
 public:
  explicit LockRelease(WorkArea& area) : area_(area) {}
  ~LockRelease() { area_.unlock(); }
  LockRelease(const LockRelease&) = delete;
  LockRelease& operator=(const LockRelease&) = delete;

 private:
  WorkArea& area_;
};
// Writes `value` into field `name` of the current record under the record's lock, with
// "LOCKED" at row 24, column 60 meanwhile (the caller removes it); the lock is released
// however the write ends. False when the lock was refused: the lock-failure box has been
// shown and nothing was written.
bool write_under_lock(Program& p, const std::string& name, const Value& value);

}  // namespace qv
