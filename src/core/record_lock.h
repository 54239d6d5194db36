// record_lock.h: the record lock of the current work area and the write of one field under
// it, for every command that changes a field of the current record.
//
// "LOCKED" shows in YELLOWBLUE on the status row while the lock is held; the lock-failure and
// changed-meanwhile boxes (SINGLEBOX, YELLOWRED; screen_texts.h) stay until a key.
// Invariants:
//  1. LOCKED tries the lock once; taking it reads the record again, so a write under it
//     starts from the record as it is now.
//  2. write_under_lock writes only the named field and never returns with the lock held,
//     also when the write faults.
//  3. No lost update: under the lock, before anything is written, the field as stored is
//     compared with the value the edit started from; when another station changed it
//     meanwhile nothing is written, the lock is given back and the box shows the value the
//     field holds now, so the user can look and edit again.
#pragma once

#include <optional>
#include <span>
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
// "LOCKED" (kLockedMark) meanwhile (the caller removes it); the lock is released
// however the write ends. `shown_before_edit` is the field's value as the user saw it when
// the edit began (for a memo, its stored text). False when nothing was written: the lock
// was refused, or the field no longer holds `shown_before_edit` (invariant 3); the box that
// says which has been shown and taken away again.
bool write_under_lock(Program& p, const std::string& name, const Value& value,
                      const Value& shown_before_edit);

// The general form, for a change of several fields and the deleted mark (undo): under the
// lock, every field and the mark are compared with what the change expects before anything
// is written, then all are written. The changed-meanwhile box names the first that differs,
// under `head` (kChangedMeanwhileHead unless given).
struct FieldWrite {
  std::string name;
  Value value, expected;
};
struct MarkWrite {
  bool value = false, expected = false;
};
enum class LockedWrite { Written, Refused, ChangedMeanwhile };
LockedWrite write_record_under_lock(Program& p, std::span<const FieldWrite> fields,
                                    std::optional<MarkWrite> mark,
                                    std::span<const PlacedText> head = {});

}  // namespace qv
