// append_from_file.cpp: the append of records from another file to the current file.
//
//   | Step        | Where, texts                                                       |
//   |-------------|--------------------------------------------------------------------|
//   | title       | "Append records from a new file" (6,27)                            |
//   | name        | "Append from " (8,11), 40 characters at (8,24), the inline rule;   |
//   |             | "Enter a file name (NO EXTENSION)" (9,19),                          |
//   |             | "A blank file name aborts the append procedure." (10,19)            |
//   | no file     | NAME " does not exist.  Try another file! " (20,11),               |
//   |             | "<RETURN> to continue." (21,11), 10 seconds, a new name             |
//   | scope       | "Condition: (CHOOSE ONE)" (11,28): "FOR" (12,29), "ALL" (12,34);    |
//   |             | then "Records appended" (17,37)                                     |
//   | condition   | "Enter condition: " (14,32), over the source's fields              |
//   | count       | at (17,29), "9999999"                                               |
//   | a stop      | at (20,11): how many records were appended                         |
// The source is opened shared in a spare area, without an index, and read in physical order
// up to the record count it had when the append began (it may be the current file itself).
// The condition is evaluated with the source selected, so RECNO(), DELETED() and the fields
// mean the source's records. The new records go to the current file through one batch under
// its append lock: a lock another user holds refuses the append before the first record, and
// every record counted is in the file when the append ends, stopped or not.
#include <optional>

#include "condition_questions.h"
#include "running_count.h"
#include "spare_area.h"
#include "table_files.h"
#include "table_transfer.h"
#include "transfer_steps.h"

namespace qv {

namespace {

enum class AppendEnd { Whole, Refused, Stopped };

// The source's path; "" when the user abandoned.
std::string ask_append_source(Program& p) {
  for (;;) {
    p.say(8, 11, "Append from ");
    p.say(9, 19, "Enter a file name (NO EXTENSION)");
    p.say(10, 19, "A blank file name aborts the append procedure.");
    const std::string COPYFILE = ask_transfer_name(p, 24);
    if (COPYFILE.empty()) return {};
    if (file_exists(COPYFILE)) return resolve_path(COPYFILE);
    name_refused(p, 11, COPYFILE + " does not exist.  Try another file! ");
  }
}

AppendEnd append_records(Program& p, SpareArea& spare, const std::optional<Condition>& cond) {
  WorkArea& source = spare.area();
  DbfTable& target = p.area().table();
  const FieldMap map(source.table(), target);
  const std::uint32_t records = source.record_count();
  RecordCounter count(p, 17, 29);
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
  return std::to_string(n) + (n == 1 ? " record appended." : " records appended.");
}

}  // namespace

TransferEnd append_from_file(Program& p) {
  p.say(6, 27, "Append records from a new file");
  const std::string path = ask_append_source(p);
  if (path.empty()) return TransferEnd::Abandoned;
  const Scope scope = ask_scope(p, {"COPYREC",
                                    11,
                                    28,
                                    "Condition: (CHOOSE ONE)",
                                    {{29, "FOR", Scope::For}, {34, "ALL", Scope::All}}});
  p.say(17, 37, "Records appended");
  if (scope == Scope::Cancelled) return TransferEnd::Abandoned;
  SpareArea spare(p);
  if (!spare.open(path, OpenMode::Shared)) {
    p.say(20, 11, "The file is in use by another program: nothing appended.");
    return TransferEnd::Done;
  }
  std::optional<Condition> cond;
  if (scope == Scope::For) {
    spare.select();
    cond = ask_condition(p, "Enter condition: ", "COPYREC");
    spare.back();
    if (!cond) return TransferEnd::Abandoned;
  }
  const AppendEnd end = append_records(p, spare, cond);
  spare.close();
  if (end == AppendEnd::Refused)
    p.say(20, 11, "The file is locked by another: " + appended(p));
  else if (end == AppendEnd::Stopped)
    p.say(20, 11, "Stopped: " + appended(p));
  return TransferEnd::Done;
}

}  // namespace qv
