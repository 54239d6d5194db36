// backup_file.h: the backup file of the records a delete removes: its name asked, the file
// made with the current file's fields and opened in work area 6, records copied into it.
//
// Invariants:
//  1. The full name is the drive, ":", the name as typed without blanks and ".DBF"; a name
//     with a period or an empty one is refused while the user is still in the entry.
//  2. Records go straight into the backup file, a group at a time: the first copy of a group
//     takes the backup's append lock (another station's held for a moment is waited for),
//     the copies are kept whole in an AppendBatch (append_batch.h) and written when the
//     group is synced, which releases the lock. No work file is written, so two stations
//     deleting at the same time never share one.
//  3. sync() puts every copy made so far on the disk: the records (with the memo text they
//     name before them), then the header's count that takes them in, each synced, so after
//     a power loss the backup reads as a whole table of the copies of the groups synced,
//     and perhaps those of the group under way. A group is synced at kGroup copies and
//     whenever the caller calls sync(): before it counts a record as deleted on the screen,
//     before it writes over a record copied (a blank out) and before it waits on the user.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "quorvel_program.h"
#include "table_transfer.h"

namespace qv {

inline constexpr int kBackupArea = 6;

class BackupFile {
 public:
  // Asks for the name and makes the file; nullopt when the user left the questions with Esc
  // (the caller ends its dialog).
  static std::optional<BackupFile> set_up(Program& p);

  static constexpr std::uint32_t kGroup = 200;  // copies a group holds at most

  // Adds a copy of the current record of the current work area (deletion mark included) to
  // the group under way. False when another station holds the backup file's append lock
  // for longer than a moment: nothing was copied.
  bool copy_current(Program& p);
  // Every copy made so far on the disk (invariant 3); the append lock released.
  void sync();

 private:
  explicit BackupFile(FieldMap map) : map_(std::move(map)) {}
  FieldMap map_;
  std::unique_ptr<AppendBatch> group_;  // the group under way, holding the append lock
  std::string record_;
};

}  // namespace qv
