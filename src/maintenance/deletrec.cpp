// deletrec.cpp: DELETREC, the delete and recall dialog, and WIPEOUT, its action on a record.
//
//   | Row, column | What (YELLOWBLAC inside the full-screen FRAME)                          |
//   |-------------|-------------------------------------------------------------------------|
//   | 3, 27       | "Record deletion/recall procedure"                                      |
//   | 5, 2        | "Delete or recall records? ", "Delete" at 28, "Recall" at 36            |
//   | 7, 2        | "Would you like the deleted records copied to a backup file? ", "Yes"   |
//   |             | at 62, "No " at 67; "<ESC> aborts" at 23, 2 (deleting only)             |
//   | 5, 10 / 6,10| "Mark for deletion" / "Blank out record " (deleting only)               |
//   | 8, 27       | "Delete records from the file" or "Recall records from the file"        |
//   | 10, 28      | "Condition: (Choose one)"; "For" 29, "While" 34, "Next" 41, "All(zap)"  |
//   |             | or "All " 47, on row 12                                                 |
//   | 14, 27      | "ZAP file? ", "Yes" at 38, "No " at 43 (All, deleting)                  |
//   | 17, 2       | the records changed, then "Records deleted" / "Records recalled"        |
//   | 18, 2       | the records looked at, "/", the records in the file, "Records processed"|
//   | 14, 2       | "Finished deleting records.  <RETURN> to continue" (30 seconds), or     |
//   |             | "Stopped deleting by <ESC> after N records.  <RETURN> to continue"      |
// The counters are 7 columns wide ("999,999") and widen with a file of more records; they
// are drawn again after rows 5 to 23 are cleared, so the finish message shows the counts.
// Invariants:
//  1. A record is copied to the backup and changed only while this station holds its lock,
//     released when the record is done; a record whose lock is refused stays as it was, is
//     not copied and is not counted.
//  2. The first counter counts records actually deleted or recalled; a record that is not
//     marked is not recalled (and not locked).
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
#include "notice_box.h"
#include "pack_zap.h"
#include "record_counts.h"
#include "record_lock.h"
#include "screen_functions.h"

namespace qv {

namespace {

class Counters {
 public:
  Counters(Program& p, bool deleting, std::uint32_t total)
      : p_(p), w_(count_width(total)), deleting_(deleting), total_(total) {
    draw_labels();
  }
  void draw_labels() {
    p_.say(17, 2,
           std::string(static_cast<std::size_t>(w_ + 2), ' ') +
               (deleting_ ? "Records deleted" : "Records recalled"));
    p_.say(18, 2, std::string(static_cast<std::size_t>(w_), ' ') + "/");
    p_.say(18, 3 + w_, count_text(total_, w_));
    p_.say(18, 4 + 2 * w_, "Records processed");
  }
  void acted(std::uint64_t n) { p_.say(17, 2, count_text(n, w_)); }
  void processed(std::uint64_t n) { p_.say(18, 2, count_text(n, w_)); }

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
  const char* verb() const { return deleting() ? "deleting" : "recalling"; }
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
  void lock_failure_box(const char* first_line);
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
};

void DeleteDialog::run() {
  ProcFrame frame(p_, "DELETREC");
  SessionState& S = p_.S;
  DSCREEN = p_.console.save_screen_image();
  DRAWBOX(p_.console, S.FRAME, 0, 0, 24, 79, S.YELLOWBLAC, true);
  p_.say(3, 27, "Record deletion/recall procedure");
  p_.say(5, 2, "Delete or recall records? ");
  p_.controls.menu().prompt(5, 28, "Delete");
  p_.controls.menu().prompt(5, 36, "Recall");
  DOWHAT = p_.controls.menu_to(1, {"DELETREC", 0, "DOWHAT"});
  if (DOWHAT == 0) return leave();
  if (deleting()) {
    if (!ask_delete_choices()) return leave();
    p_.say(8, 27, "Delete records from the file");
  } else {
    p_.say(8, 27, "Recall records from the file");
    MARK = 3;
  }
  WorkArea& a = p_.area();
  ATREC = a.recno();
  RecordQuestions q;
  q.menu = {"DELETREC",
            10,
            28,
            "Condition: (Choose one)",
            {{29, "For", Scope::For},
             {34, "While", Scope::While},
             {41, "Next", Scope::Next},
             {47, deleting() ? "All(zap)" : "All ", Scope::All}}};
  q.prompt = "Enter condition:";
  q.after_menu = [&] { counters_.emplace(p_, deleting(), a.record_count()); };
  frame.at();
  const RecordAnswer answer = ask_records(p_, q);
  if (answer.cancelled()) return leave();
  run_scope(answer);
  finish();
}

// The backup question (and file) and the mark-or-blank question; false after Esc.
bool DeleteDialog::ask_delete_choices() {
  p_.say(7, 2, "Would you like the deleted records copied to a backup file? ");
  p_.say(23, 2, "<ESC> aborts");
  p_.controls.menu().prompt(7, 62, "Yes");
  p_.controls.menu().prompt(7, 67, "No ");
  BACKUP = p_.controls.menu_to(1, {"DELETREC", 0, "BACKUP"});
  if (BACKUP == 0) return false;
  if (BACKUP == 1) {
    backup_ = BackupFile::set_up(p_);
    if (!backup_) return false;
  }
  p_.console.clear_rect(5, 2, 23, 78);
  p_.controls.menu().prompt(5, 10, "Mark for deletion");
  p_.controls.menu().prompt(6, 10, "Blank out record ");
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

void DeleteDialog::change_chosen(const Condition* chosen_by) {
  ProcFrame frame(p_, "DELETREC");
  WorkArea& a = p_.area();
  for (const std::uint32_t recno : chosen_) {
    frame.at();
    a.go_to(recno);
    if (WIPEOUT(chosen_by)) counters_->acted(++DELETED);
    if (stop_->pressed()) {
      stopped_ = true;
      break;
    }
  }
}

void DeleteDialog::zap_question() {
  ProcFrame frame(p_, "DELETREC");
  p_.say(14, 27, "ZAP file? ");
  p_.controls.menu().prompt(14, 38, "Yes");
  p_.controls.menu().prompt(14, 43, "No ");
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
    lock_failure_box("RECORD LOCKED BY ANOTHER.");
    return false;
  }
  LockRelease release(a);  // the lock read the record again
  // Another station may have changed the record since the condition chose it.
  if (chosen_by && !chosen_by->holds()) return false;
  if (DOWHAT == 2) {
    if (!a.deleted()) return false;
    frame.at();
    a.recall();
    return true;
  }
  if (backup_ && !backup_->copy_current(p_)) {
    lock_failure_box("BACKUP FILE LOCKED BY ANOTHER.");
    return false;
  }
  frame.at();
  a.delete_record();
  if (MARK == 2) blank_out_record(p_);
  return true;
}

// The colour is left at YELLOWRED: the rest of the dialog is drawn in it.
void DeleteDialog::lock_failure_box(const char* first_line) {
  const std::string second =
      std::string("CANNOT ") + (deleting() ? "DELETE." : "RECALL.") + " TRY AGAIN LATER.";
  const PlacedText lines[] = {
      {11, 27, first_line}, {12, 27, second}, {13, 27, "<RETURN> TO CONTINUE"}};
  show_notice(p_, {.frame = p_.S.SINGLEBOX, .box = {10, 25, 14, 57}, .lines = lines, .bell = true});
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
    p_.say(14, 2,
           std::string("Stopped ") + verb() + " by <ESC> after " + with_commas(PROCESSED) +
               " records.  <RETURN> to continue");
  else
    p_.say(14, 2, std::string("Finished ") + verb() + " records.  <RETURN> to continue");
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
