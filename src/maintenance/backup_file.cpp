// backup_file.cpp: the backup file's questions, its making and the copy of one record.
#include "backup_file.h"
#include "maintenance_texts.h"
#include "transfer_texts.h"

#include <cctype>
#include <memory>

#include "condition_questions.h"
#include "fault.h"
#include "keys.h"
#include "os_clock.h"
#include "screen_functions.h"
#include "table_code_page.h"
#include "table_files.h"

namespace qv {

using namespace maintenance_texts;

namespace {

constexpr int kAppendWaitMs = 2000;  // as long as a change waits for the index lock

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// NOEXT, and an empty name refused in the same box; the dialog's colour again afterwards.
bool backup_name_check(Program& p, const Value& typed) {
  const std::string name = trimmed(typed.text());
  bool ok = true;
  if (name.empty()) {
    p.draw_box(p.S.SINGLEBOX, transfer_texts::kNoExtensionBox, p.S.YELLOWRED, true);
    p.console.bell();
    p.say(kBackupNeedsName);
    ok = false;
  } else {
    ok = NOEXT(p, typed.text());
  }
  p.colour(p.S.YELLOWBLAC);
  return ok;
}

bool drive_check(const Value& typed) {
  const std::string d = trimmed(typed.text());
  // Exactly one letter passes: "D" is accepted, while "D:", "1" and a blank are refused. The cast
  // keeps isalpha defined for characters above 127.
  return d.size() == 1 && std::isalpha(static_cast<unsigned char>(d[0]));
}

// 1 Yes, 2 No, 0 Esc.
int ask_overwrite(Program& p, const std::string& full) {
  p.console.bell();
  p.say(kBackupOverwrite.row, kBackupOverwrite.col, full + std::string(kBackupOverwrite.text));
  p.prompt(kBackupOverwriteYes);
  p.prompt(kBackupOverwriteNo);
  return p.controls.menu_to(1, {"DELETREC", 0, "OVERWRITE"});
}

// The full name of a usable backup file, or nullopt after Esc.
std::optional<std::string> ask_name(Program& p) {
  Value BACKFILE = Value::character(std::string(8, ' '));
  Value BACKDRIVE = Value::character("C");
  for (;;) {
    const Box& line = kBackupQuestionLine;  // the question was on the prompt's row
    p.console.clear_rect(line.top, line.left, line.bottom, line.right);
    p.say(kBackupName);
    p.controls.fields().add(kBackupNameEntry.row, kBackupNameEntry.col, "BACKFILE", &BACKFILE, "",
                            [&p](const Value& v) { return backup_name_check(p, v); });
    p.colour(p.S.YELLOWBLAC);
    p.say(kDrive);
    p.controls.fields().add(kDriveEntry.row, kDriveEntry.col, "BACKDRIVE", &BACKDRIVE, "",
                            drive_check);
    const int key = p.controls.read({"DELETREC", 0, "BACKFILE"});
    p.colour(p.S.YELLOWBLAC);
    if (key == K_ESC) return std::nullopt;
    const std::string full = trimmed(BACKDRIVE.text()) + ":" + trimmed(BACKFILE.text()) + ".DBF";
    if (!file_exists(full)) return full;
    const int OVERWRITE = ask_overwrite(p, full);
    if (OVERWRITE == 0) return std::nullopt;
    if (OVERWRITE == 1) return full;
    p.console.clear_rect(7, 2, 20, 71);
  }
}

}  // namespace

std::optional<BackupFile> BackupFile::set_up(Program& p) {
  ProcFrame frame(p, "DELETREC");
  const std::optional<std::string> full = ask_name(p);
  if (!full) return std::nullopt;
  const int current = p.areas.selected();
  DbfTable& source = p.area().table();
  p.areas.select(kBackupArea);
  p.areas.close();  // the backup file of an earlier delete
  frame.at();
  create_like(p.areas, source, *full);
  carry_cpg(source, *full);
  frame.at();
  if (!p.areas.use(*full, OpenMode::Shared))
    throw Fault(FaultKind::InUse, *full + ": in use by another program");
  if (!p.area().table().opened_own_files()) {
    p.areas.close();  // nothing is written where the link leads
    throw Fault(*full + ": replaced by a link before it was opened; no backup written");
  }
  FieldMap map(source, p.area().table());
  p.areas.select(current);
  return BackupFile(std::move(map));
}

bool BackupFile::copy_current(Program& p) {
  ProcFrame frame(p, "DELETREC");
  DbfTable& source = p.area().table();
  DbfTable& backup = p.areas.area(kBackupArea).table();
  frame.at();
  if (!group_) {
    auto group = std::make_unique<AppendBatch>(backup);
    // Another station's group holds the lock for one group's write and syncs.
    if (!retry_until(backup.clock(), kAppendWaitMs, [&] { return group->try_lock(); }))
      return false;
    group_ = std::move(group);
  }
  frame.at();
  map_.fill(source, *group_, record_);
  group_->add(record_);
  if (group_->added() >= kGroup) sync();
  return true;
}

void BackupFile::sync() {
  if (!group_) return;
  const std::unique_ptr<AppendBatch> group = std::move(group_);
  group->finish();
}

}  // namespace qv
