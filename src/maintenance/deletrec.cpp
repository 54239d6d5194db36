// deletrec.cpp: DELETREC, the delete and recall dialog, and WIPEOUT, its action on a record.
//
// The counters are 7 columns wide ("999,999") and widen with a file of more records; they
// are drawn again after rows 5 to 23 are cleared, so the finish message shows the counts.
// The dialog is YELLOWBLAC inside the full-screen FRAME; "<ESC> aborts" shows while
// deleting only.
// Invariants:
//  1. A record is copied to the backup and changed only while this station holds its lock,
//     released when the record is done; a record whose lock is refused stays as it was, is
//     not copied and is not counted.
//  2. The first counter counts records actually deleted or recalled, once their changes are
//     on the disk (a group at a time), their backup copies included; a record that is not
//     marked is not recalled (and not locked). A record is blanked out only once its backup
//     copy is on the disk.
//  3. Esc while the scope is walked ends the walk after the record in hand, and the records
//     chosen up to it are changed, as a scan stopped there would have changed them; Esc
//     while they are changed stops after the record in hand.
//  4. With a backup, a zap copies every record to the backup file before it removes them.
//  5. A record chosen by a For or While condition is changed only when the condition still
//     holds for it as read again under its lock: another station's change since the scan
//     looked at it is never deleted or blanked out over.
//  6. The scope is the records a walk of the current order meets before any of them is
//     changed: one walk chooses them (their record numbers, 4 bytes each, in the order met),
//     then each is changed in turn, reached by its number. A change that moves its record in
//     the order (a blanked key, a key on DELETED()) thus neither brings it back into the walk
//     nor makes the walk miss another: each record of the scope is looked at once and changed
//     at most once, and the index walk meets no entry twice.
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "backup_file.h"
#include "blank_out.h"
#include "condition_questions.h"
#include "fault.h"
#include "keys.h"
#include "maintenance_commands.h"
#include "maintenance_texts.h"
#include "notice_box.h"
#include "pack_zap.h"
#include "record_counts.h"
#include "record_lock.h"
#include "screen_functions.h"
#include "sync_group.h"

namespace qv {

using namespace maintenance_texts;

namespace {

class Counters {
 public:
  Counters(Program& p, bool deleting, std::uint32_t total)
      : p_(p), w_(count_width(total)), deleting_(deleting), total_(total) {
    draw_labels();
  }
  void draw_labels() {
    const int row = kProcessedRow.row, col = kProcessedRow.col;
    p_.say(kActedRow.row, kActedRow.col,
           std::string(static_cast<std::size_t>(w_ + 2), ' ') +
               std::string(kActedLabels[deleting_ ? 0 : 1]));
    p_.say(row, col, std::string(static_cast<std::size_t>(w_), ' ') + std::string(kOf));
    p_.say(row, col + 1 + w_, count_text(total_, w_));
    p_.say(row, col + 2 + 2 * w_, kProcessedLabel);
  }
  void acted(std::uint64_t n) { p_.say(kActedRow.row, kActedRow.col, count_text(n, w_)); }
  void processed(std::uint64_t n) {
    p_.say(kProcessedRow.row, kProcessedRow.col, count_text(n, w_));
  }

 private:
  Program& p_;
  int w_;
  bool deleting_;
  std::uint32_t total_;
};

// Esc typed during a scan; other keys typed meanwhile are dropped. The keyboard is looked at
// every few milliseconds, not for every record.
class StopKey {
 public:
  explicit StopKey(Console& console) : console_(console) {}
  bool pressed() {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return false;
    next_ = now + std::chrono::milliseconds(20);
    while (const int key = console_.inkey_now())
      if (key == K_ESC) return true;
    return false;
  }

 private:
  Console& console_;
  std::chrono::steady_clock::time_point next_{};
};

class DeleteDialog {
 public:
  DeleteDialog(Program& p, DispatchVars& d) : p_(p), d_(d) {}
  void run();

 private:
  bool deleting() const { return DOWHAT == 1; }
  std::size_t form() const { return deleting() ? 0 : 1; }  // the catalogue's two forms
  std::string verb() const { return std::string(kVerbs[form()]); }
  void leave() {
    p_.console.clear_screen();
    p_.console.restore_screen_image(DSCREEN);
  }
  bool ask_delete_choices();
  void run_scope(const RecordAnswer& a);
  void choose_for(const Condition& c);
  void choose_while(const Condition& c);
  void choose_next(std::int64_t n);
  void choose_all();
  void zap_question();
  // One record of the walk looked at, kept for the change when `in_scope`; false when the
  // walk is to stop (Esc).
  bool look(bool in_scope);
  // The records chosen, changed one by one. `chosen_by`: the condition that chose them,
  // tested again under each record's lock.
  void change_chosen(const Condition* chosen_by);
  bool WIPEOUT(const Condition* chosen_by);
  std::optional<RecordImage> journal_before();
  void journal_after(const std::optional<RecordImage>& before);
  void lock_failure_box(const PlacedText& first_line);
  void sync_backup() {
    if (backup_) backup_->sync();
  }
  void finish();

  Program& p_;
  DispatchVars& d_;
  int DOWHAT = 0, BACKUP = 2, MARK = 0, DOZAP = 0;
  std::uint64_t DELETED = 0, PROCESSED = 0;
  std::uint32_t ATREC = 0;
  std::vector<std::uint32_t> chosen_;  // the record numbers of the scope, in the walk's order
  std::string DSCREEN;
  std::optional<BackupFile> backup_;
  std::optional<Counters> counters_;
  std::optional<StopKey> stop_;
  bool stopped_ = false, zap_refused_ = false;
  std::uint64_t changed_ = 0;  // records changed, for the undo journal
  std::size_t undo_mark_ = p_.S.undo.mark();
};

void DeleteDialog::run() {
  ProcFrame frame(p_, "DELETREC");
  SessionState& S = p_.S;
  DSCREEN = p_.console.save_screen_image();
  p_.draw_box(S.FRAME, kDeleteBox, S.YELLOWBLAC, true);
  p_.say(kDeleteTitle);
  p_.say(kDeleteOrRecall);
  p_.prompt(kDelete);
  p_.prompt(kRecall);
  DOWHAT = p_.controls.menu_to(1, {"DELETREC", 0, "DOWHAT"});
  if (DOWHAT == 0) return leave();
  if (deleting()) {
    if (!ask_delete_choices()) return leave();
  } else {
    MARK = 3;
  }
  p_.say(kDeleteHeads[form()]);
  WorkArea& a = p_.area();
  ATREC = a.recno();
  RecordQuestions q;
  static constexpr Scope kScopes[] = {Scope::For, Scope::While, Scope::Next, Scope::All};
  std::array<PlacedText, 4> items = kDeleteScopeItems;
  if (!deleting()) items[3] = kRecallAll;
  q.menu = scope_menu("DELETREC", kScopeTitle, items, kScopes);
  q.prompt = kConditionPrompt;
  q.after_menu = [&] { counters_.emplace(p_, deleting(), a.record_count()); };
  frame.at();
  const RecordAnswer answer = ask_records(p_, q);
  if (answer.cancelled()) return leave();
  run_scope(answer);
  finish();
}

// The backup question (and file) and the mark-or-blank question; false after Esc.
bool DeleteDialog::ask_delete_choices() {
  p_.say(kBackupQuestion);
  p_.say(kEscAborts);
  p_.prompt(kBackupYes);
  p_.prompt(kBackupNo);
  BACKUP = p_.controls.menu_to(1, {"DELETREC", 0, "BACKUP"});
  if (BACKUP == 0) return false;
  if (BACKUP == 1) {
    backup_ = BackupFile::set_up(p_);
    if (!backup_) return false;
  }
  p_.console.clear_rect(5, 2, 23, 78);
  p_.prompt(kMarkForDeletion);
  p_.prompt(kBlankOut);
  MARK = p_.controls.menu_to(1, {"DELETREC", 0, "MARK"});
  return MARK != 0;
}

void DeleteDialog::run_scope(const RecordAnswer& a) {
  if (a.scope == Scope::All && deleting()) return zap_question();
  stop_.emplace(p_.console);
  WorkArea::Scan scan(p_.area());
  switch (a.scope) {
    case Scope::For: choose_for(*a.condition); break;
    case Scope::While: choose_while(*a.condition); break;
    case Scope::Next: choose_next(a.count); break;
    case Scope::All: choose_all(); break;
    case Scope::Cancelled: return;
  }
  change_chosen(a.condition ? &*a.condition : nullptr);
}

// A record that is not marked is not chosen for a recall (invariant 2).
bool DeleteDialog::look(bool in_scope) {
  WorkArea& a = p_.area();
  if (in_scope && (deleting() || a.deleted())) chosen_.push_back(a.recno());
  counters_->processed(++PROCESSED);
  if (stop_->pressed()) stopped_ = true;
  return !stopped_;
}

void DeleteDialog::choose_for(const Condition& c) {
  ProcFrame frame(p_, "DELETREC");
  WorkArea& a = p_.area();
  frame.at();
  for (a.go_top(); !a.eof(); a.skip(1)) {
    frame.at();
    if (!look(c.holds())) break;
  }
}

void DeleteDialog::choose_while(const Condition& c) {
  ProcFrame frame(p_, "DELETREC");
  WorkArea& a = p_.area();
  frame.at();
  for (; !a.eof() && c.holds(); a.skip(1))
    if (!look(true)) break;
}

void DeleteDialog::choose_next(std::int64_t n) {
  ProcFrame frame(p_, "DELETREC");
  WorkArea& a = p_.area();
  frame.at();
  for (std::int64_t i = 0; i < n && !a.eof(); ++i, a.skip(1))
    if (!look(true)) break;
}

void DeleteDialog::choose_all() {
  ProcFrame frame(p_, "DELETREC");
  WorkArea& a = p_.area();
  frame.at();
  for (a.go_top(); !a.eof(); a.skip(1))
    if (!look(true)) break;
}

// The first counter shows only changes on the disk: they are synced a group at a time
// (sync_group.h), the backup's copies with them, and the counter drawn after each group's
// sync and after the last.
void DeleteDialog::change_chosen(const Condition* chosen_by) {
  ProcFrame frame(p_, "DELETREC");
  WorkArea& a = p_.area();
  SyncGroup group(a.table());
  for (const std::uint32_t recno : chosen_) {
    frame.at();
    a.go_to(recno);
    if (WIPEOUT(chosen_by)) {
      ++DELETED;
      if (group.add()) {
        sync_backup();
        counters_->acted(DELETED);
      }
    }
    if (stop_->pressed()) {
      stopped_ = true;
      break;
    }
  }
  group.sync();
  sync_backup();
  counters_->acted(DELETED);
}

void DeleteDialog::zap_question() {
  ProcFrame frame(p_, "DELETREC");
  p_.say(kZapQuestion);
  p_.prompt(kZapYes);
  p_.prompt(kZapNo);
  DOZAP = p_.controls.menu_to(1, {"DELETREC", 0, "DOZAP"});
  if (DOZAP != 1) return;
  std::uint32_t removed = 0;
  frame.at();
  const bool zapped = zap_file(p_, [&] {
    WorkArea& a = p_.area();
    removed = a.record_count();
    if (!backup_) return;
    WorkArea::Scan scan(a);
    for (a.go_top(); !a.eof(); a.skip(1)) {
      frame.at();
      // Nothing is zapped unless every record is in the backup.
      if (!backup_->copy_current(p_))
        throw Fault(FaultKind::InUse, "nothing zapped: another program holds the lock of " +
                                          p_.areas.area(kBackupArea).table().path());
    }
    backup_->sync();
  });
  if (!zapped) {
    zap_refused_ = true;
    return;
  }
  DELETED = PROCESSED = removed;
  counters_->acted(DELETED);
  counters_->processed(PROCESSED);
}

bool DeleteDialog::WIPEOUT(const Condition* chosen_by) {
  ProcFrame frame(p_, "WIPEOUT");
  WorkArea& a = p_.area();
  if (DOWHAT == 2 && !a.deleted()) return false;  // nothing to recall
  frame.at();
  if (!LOCKED(p_)) {
    lock_failure_box(kRecordLocked);
    return false;
  }
  LockRelease release(a);  // the lock read the record again
  // Another station may have changed the record since the condition chose it.
  if (chosen_by && !chosen_by->holds()) return false;
  if (DOWHAT == 2) {
    if (!a.deleted()) return false;
    const std::optional<RecordImage> before = journal_before();
    frame.at();
    a.recall();
    journal_after(before);
    return true;
  }
  if (backup_ && !backup_->copy_current(p_)) {
    lock_failure_box(kBackupLocked);
    return false;
  }
  if (MARK == 2) sync_backup();  // the copy on the disk before the record is blanked
  const std::optional<RecordImage> before = journal_before();
  frame.at();
  a.delete_record();
  if (MARK == 2) blank_out_record(p_);
  journal_after(before);
  return true;
}

// U takes back a change of one record: the first record changed goes into the journal, and
// out again when a second one follows.
std::optional<RecordImage> DeleteDialog::journal_before() {
  if (++changed_ == 1) return record_image(p_.area());
  if (changed_ == 2) p_.S.undo.cut(undo_mark_);
  return std::nullopt;
}

void DeleteDialog::journal_after(const std::optional<RecordImage>& before) {
  if (before) p_.S.undo.add(step_between(p_.area(), *before, record_image(p_.area())));
}

// The colour is left at YELLOWRED: the rest of the dialog is drawn in it.
void DeleteDialog::lock_failure_box(const PlacedText& first_line) {
  sync_backup();  // no station waits on the backup's append lock while the box waits
  const PlacedText lines[] = {first_line, kCannotChange[form()], kLockContinue};
  show_notice(p_, {.frame = p_.S.SINGLEBOX, .box = kDeleteLockBox, .lines = lines, .bell = true});
}

void DeleteDialog::finish() {
  ProcFrame frame(p_, "DELETREC");
  WorkArea& a = p_.area();
  frame.at();
  a.go_to(ATREC);
  p_.console.clear_rect(5, 1, 23, 78);
  counters_->draw_labels();  // the counts stay in view with the finish message
  counters_->acted(DELETED);
  counters_->processed(PROCESSED);
  if (zap_refused_) zap_refused_message(p_);
  if (MARK == 1 && DOZAP == 0) {
    frame.at();
    d_.PACKED = offer_pack(p_);
  }
  p_.console.bell();
  if (stopped_)
    p_.say(kStopped.row, kStopped.col,
           std::string(kStopped.text) + verb() + std::string(kStoppedAfter) +
               with_commas(PROCESSED) + std::string(kFinishTail));
  else
    p_.say(kFinished.row, kFinished.col,
           std::string(kFinished.text) + verb() + std::string(kFinishTail));
  p_.console.inkey(30);
  p_.console.clear_screen();
  CURSOR(p_.console, "off");
  p_.controls.set_wrap(false);
  if (d_.PACKED) {
    p_.current_file().POSITION = p_.area().recno();
  } else {
    frame.at();
    p_.area().go_to(ATREC);
  }
  p_.console.restore_screen_image(DSCREEN);
}

}  // namespace

void DELETREC(Program& p, DispatchVars& d) {
  DeleteDialog dialog(p, d);
  dialog.run();
}

}  // namespace qv
