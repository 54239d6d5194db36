// append_from_file.cpp: the append of records from another file to the current file.
//
// The source is opened shared in a spare area, without an index, and read in physical order
// up to the record count it had when the append began (it may be the current file itself).
// The condition is evaluated with the source selected, so RECNO(), DELETED() and the fields
// mean the source's records. The new records go to the current file through one batch under
// its append lock: a lock another user holds refuses the append before the first record, and
// every record counted is in the file when the append ends, stopped or not. A record with a
// value the current file cannot hold is checked before anything of it is written, skipped
// and counted, and the first reason shown.
#include <optional>

#include "condition_questions.h"
#include "running_count.h"
#include "spare_area.h"
#include "table_files.h"
#include "table_transfer.h"
#include "transfer_steps.h"
#include "transfer_texts.h"

namespace qv {

using namespace transfer_texts;

namespace {

enum class AppendEnd { Whole, Refused, Stopped };

// The source's path; "" when the user abandoned.
std::string ask_append_source(Program& p) {
  for (;;) {
    p.say(kAppendFrom);
    p.say(kAppendNameHelp);
    p.say(kAppendBlankAborts);
    const std::string COPYFILE = ask_transfer_name(p, kAppendEntry.col);
    if (COPYFILE.empty()) return {};
    if (file_exists(COPYFILE)) return resolve_path(COPYFILE);
    name_refused(p, kAppendMessageCol, COPYFILE + std::string(kAppendNoFile));
  }
}

// Records skipped because a value did not fit, and the reason for the first.
struct Skipped {
  std::uint32_t count = 0;
  std::string first_reason;
};

AppendEnd append_records(Program& p, SpareArea& spare, const std::optional<Condition>& cond,
                         Skipped& skipped) {
  WorkArea& source = spare.area();
  DbfTable& target = p.area().table();
  const FieldMap map(source.table(), target);
  const std::uint32_t records = source.record_count();
  RecordCounter count(p, kAppendedCount.row, kAppendedCount.col);
  AppendBatch batch(target);
  p.areas.set_neterr(!batch.locked());
  if (!batch.locked()) return AppendEnd::Refused;
  AppendEnd end = AppendEnd::Whole;
  std::string record;
  WorkArea::Scan scan(source);
  for (std::uint32_t n = 1; n <= records; ++n) {
    if (stop_requested(p, n)) {
      end = AppendEnd::Stopped;
      break;
    }
    source.go_to(n);
    if (source.eof()) break;
    spare.select();
    const bool take = !cond || cond->holds();
    spare.back();
    if (!take) continue;
    if (std::optional<std::string> why = map.misfit(source.table())) {
      if (skipped.count++ == 0) skipped.first_reason = std::move(*why);
      continue;
    }
    map.fill(source.table(), batch, record);
    batch.add(record);
    count.add();
  }
  batch.finish();
  if (batch.added() > 0) p.area().go_to(batch.last_recno());
  return end;
}

std::string appended(Program& p) {
  const std::uint64_t n = p.S.RECCOUNT;
  return std::to_string(n) + std::string(n == 1 ? kOneAppended : kManyAppended);
}

}  // namespace

TransferEnd append_from_file(Program& p) {
  p.say(kAppendTitle);
  const std::string path = ask_append_source(p);
  if (path.empty()) return TransferEnd::Abandoned;
  static constexpr Scope kScopes[] = {Scope::For, Scope::All};
  const Scope scope =
      ask_scope(p, scope_menu("COPYREC", kAppendScopeTitle, kAppendScopeItems, kScopes));
  p.say(kRecordsAppended);
  if (scope == Scope::Cancelled) return TransferEnd::Abandoned;
  SpareArea spare(p);
  if (!spare.open(path, OpenMode::Shared)) {
    p.say(kAppendInUse);
    return TransferEnd::Done;
  }
  std::optional<Condition> cond;
  if (scope == Scope::For) {
    spare.select();
    cond = ask_condition(p, kAppendConditionPrompt, "COPYREC");
    spare.back();
    if (!cond) return TransferEnd::Abandoned;
  }
  Skipped skipped;
  const AppendEnd end = append_records(p, spare, cond, skipped);
  spare.close();
  if (skipped.count > 0)
    p.say(kAppendSkipped.row, kAppendSkipped.col,
          std::to_string(skipped.count) +
              std::string(skipped.count == 1 ? kOneNotAppended : kManyNotAppended) +
              skipped.first_reason);
  if (end == AppendEnd::Refused)
    p.say(kAppendLocked.row, kAppendLocked.col, std::string(kAppendLocked.text) + appended(p));
  else if (end == AppendEnd::Stopped)
    p.say(kAppendStopped.row, kAppendStopped.col, std::string(kAppendStopped.text) + appended(p));
  return TransferEnd::Done;
}

}  // namespace qv
