// backup_file.h: the backup file of the records a delete removes: its name asked, the file
// made with the current file's fields and opened in work area 6, records copied into it.
//
// Invariants:
//  1. The full name is the drive, ":", the name as typed without blanks and ".DBF"; a name
//     with a period or an empty one is refused while the user is still in the entry.
//  2. Records go straight into the backup file under its append lock, each released at once:
//     no work file is written, so two stations deleting at the same time never share one.
#pragma once

#include <optional>

#include "quorvel_program.h"
#include "table_transfer.h"

namespace qv {

inline constexpr int kBackupArea = 6;

class BackupFile {
 public:
  // Asks for the name and makes the file; nullopt when the user left the questions with Esc
  // (the caller ends its dialog).
  static std::optional<BackupFile> set_up(Program& p);

  // Appends a copy of the current record of the current work area (deletion mark included).
  // False when another station holds the backup file's append lock: nothing was copied.
  bool copy_current(Program& p);

 private:
  explicit BackupFile(FieldMap map) : map_(std::move(map)) {}
  FieldMap map_;
};

}  // namespace qv
