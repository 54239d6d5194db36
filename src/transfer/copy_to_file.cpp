// copy_to_file.cpp: the copy of records of the current file into a new file.
//
// The new file is written under a temporary name beside the target, random and unused (a link
// planted at it is never met), and renamed over it when it is whole (table and memo file),
// with the target's mode and group; a fault or Esc during the copy removes it, and the old
// target stays as it was. A fault names the file as the user typed it, never the work file.
#include <memory>
#include <string>

#include "append_batch.h"
#include "condition_questions.h"
#include "fault.h"
#include "new_file.h"
#include "os_replace.h"
#include "running_count.h"
#include "spare_area.h"
#include "table_code_page.h"
#include "table_files.h"
#include "table_transfer.h"
#include "transfer_steps.h"
#include "transfer_texts.h"

namespace qv {

using namespace transfer_texts;

namespace {

// A table and its memo file written under a temporary name, removed unless committed.
class TempTable {
 public:
  explicit TempTable(const std::string& target)
      : path_(unused_name_beside(target, ".qvcopy-", ".dbf")) {}
  ~TempTable() {
    if (committed_) return;
    remove_file(path_);
    remove_file(memo_path_for(path_));
  }
  TempTable(const TempTable&) = delete;
  TempTable& operator=(const TempTable&) = delete;
  const std::string& path() const { return path_; }

  // Both files on the disk, then the memo file put in place first and the table last (each
  // durably: its bytes, then the rename); the target's old memo file goes when the new table
  // has none.
  void rename_over(const std::string& target) {
    const std::string memo = memo_path_for(path_);
    const std::string target_memo = memo_path_for(target);
    if (file_exists(memo))
      durable_replace(memo, target_memo);
    else
      remove_file(target_memo);
    durable_replace(path_, target);
    committed_ = true;
  }

 private:
  std::string path_;
  bool committed_ = false;
};

enum class NameCheck { Free, Taken, Overwrite, Abandon };

// A file open in a work area or held by another program cannot be replaced.
bool in_use(Program& p, const std::string& path) {
  if (p.areas.area_holding(path)) return true;
  try {
    return DbfTable::open(path, OpenMode::Exclusive) == nullptr;
  } catch (const Fault&) {
    return false;  // not a table we can read: the user may replace it
  }
}

NameCheck check_name(Program& p, const std::string& COPYFILE, const std::string& path) {
  if (!file_exists(path)) return NameCheck::Free;
  if (in_use(p, path)) {
    name_refused(p, kCopyMessageCol, COPYFILE + std::string(kCopyInUse));
    return NameCheck::Taken;
  }
  p.console.bell();
  p.say(kCopyOverwrite.row, kCopyOverwrite.col, COPYFILE + std::string(kCopyOverwrite.text));
  p.prompt(kCopyOverwriteYes);
  p.prompt(kCopyOverwriteNo);
  const int OVERWRITE = p.controls.menu_to(1, {"COPYREC", 0, "OVERWRITE"});
  if (OVERWRITE == 1) return NameCheck::Overwrite;
  if (OVERWRITE == 0) return NameCheck::Abandon;
  const Box& area = kCopyQuestionArea;
  p.console.clear_rect(area.top, area.left, area.bottom, area.right);
  return NameCheck::Taken;
}

// The target as typed (with its extension) and as a path; both "" when the user abandoned.
struct CopyTarget {
  std::string typed;
  std::string path;
};

CopyTarget ask_copy_target(Program& p) {
  for (;;) {
    p.say(kCopyTo);
    p.say(kCopyNameHelp);
    p.say(kCopyBlankAborts);
    const std::string COPYFILE = ask_transfer_name(p, kCopyEntry.col);
    if (COPYFILE.empty()) return {};
    const std::string path = resolve_path(COPYFILE);
    switch (check_name(p, COPYFILE, path)) {
      case NameCheck::Free:
      case NameCheck::Overwrite: return {COPYFILE, path};
      case NameCheck::Abandon: return {};
      case NameCheck::Taken: break;
    }
  }
}

// Copies the records of the scope into `target`, the work file, in blocks of whole records
// (append_batch.h) whose appends skip their syncs: the durable replace syncs the file whole
// before it gives it its name, and until then no one reads it. False when Esc stopped it.
bool copy_scope(Program& p, const RecordAnswer& a, DbfTable& target) {
  WorkArea& source = p.area();
  const FieldMap map(source.table(), target);
  RecordCounter count(p, kCopiedCount.row, kCopiedCount.col);
  target.skip_append_syncs();
  AppendBatch batch(target);  // the work file is ours alone: the append lock is never refused
  std::string record;
  auto copy_one = [&] {
    map.fill(source.table(), batch, record);
    batch.add(record);
    count.add();
  };
  std::int64_t HOWMANY = a.count;
  if (a.scope == Scope::For || a.scope == Scope::All) source.go_top();
  if (a.scope == Scope::All) HOWMANY = source.record_count();
  WorkArea::Scan scan(source);
  for (std::uint32_t seen = 1; !source.eof(); ++seen, source.skip()) {
    if (stop_requested(p, seen)) return false;
    if (a.scope == Scope::For) {
      if (a.condition->holds()) copy_one();
    } else if (a.scope == Scope::While) {
      if (!a.condition->holds()) break;
      copy_one();
    } else {
      if (HOWMANY <= 0) break;
      copy_one();
      --HOWMANY;
    }
  }
  batch.finish();
  return true;
}

// `text` with every mention of the work files or of the target's path (table and memo) put
// as the user typed the name.
std::string in_users_words(std::string text, const TempTable& temp, const CopyTarget& target) {
  const std::pair<std::string, std::string> names[] = {
      {memo_path_for(temp.path()), memo_path_for(target.typed)},
      {temp.path(), target.typed},
      {memo_path_for(target.path), memo_path_for(target.typed)},
      {target.path, target.typed}};
  for (const auto& [work, typed] : names)
    for (std::size_t at = text.find(work); at != std::string::npos;
         at = text.find(work, at + typed.size()))
      text.replace(at, work.size(), typed);
  return text;
}

// The new file written whole under the work name and put in place; false when Esc stopped it.
bool write_copy(Program& p, const RecordAnswer& a, TempTable& temp, const std::string& target) {
  DbfTable& source = p.area().table();
  SpareArea spare(p);
  create_like(p.areas, source, temp.path(), target);
  if (!spare.open(temp.path(), OpenMode::Exclusive)) throw Fault(temp.path() + ": cannot open");
  if (!spare.area().table().opened_own_files())
    throw Fault(temp.path() + ": replaced by a link before it was opened; nothing copied");
  const bool whole = copy_scope(p, a, spare.area().table());
  spare.close();
  if (!whole) return false;
  if (in_use(p, target))
    throw Fault(FaultKind::InUse, target + ": in use by another program; not replaced");
  temp.rename_over(target);
  carry_cpg(source, target);
  return true;
}

}  // namespace

TransferEnd copy_to_file(Program& p) {
  p.say(kCopyTitle);
  const CopyTarget target = ask_copy_target(p);
  if (target.path.empty()) return TransferEnd::Abandoned;
  RecordQuestions q;
  static constexpr Scope kScopes[] = {Scope::For, Scope::While, Scope::Next, Scope::All};
  q.menu = scope_menu("COPYREC", kCopyScopeTitle, kCopyScopeItems, kScopes);
  q.prompt = kCopyConditionPrompt;
  q.after_menu = [&] { p.say(kRecordsCopied); };
  const RecordAnswer a = ask_records(p, q);
  if (a.cancelled()) return TransferEnd::Abandoned;

  TempTable temp(target.path);
  bool whole = false;
  try {
    whole = write_copy(p, a, temp, target.path);
  } catch (const Fault& f) { throw Fault(f.kind(), in_users_words(f.what(), temp, target)); }
  if (!whole) p.say(kCopyStopped);
  return TransferEnd::Done;
}

}  // namespace qv
