// undo_journal.h: the changes this session made to single records, newest last, which U
// takes back one by one (undorec.cpp of the browse).
//
//   | Change                          | Step                                            |
//   |---------------------------------|-------------------------------------------------|
//   | a field edit, a memo saved      | that field, before and after                    |
//   | a record added (F6)             | every field changed and the deleted mark: the   |
//   |                                 | record taken back becomes deleted, a reused     |
//   |                                 | deleted record gets its old values back         |
//   | a delete, recall or blank out   | the deleted mark and the fields blanked         |
//   |   of one record (F7)            |                                                 |
// Invariants:
//  1. A step names its table by path and its record by number, and holds only what the
//     change changed, each field with the value it held before and the value the change
//     left (read back from the record after the write).
//  2. Memo fields are in a step only when the change was to that memo (record_image leaves
//     them out), so a step never holds a memo it did not change.
//  3. Steps of a table are forgotten when its record numbers may have moved (pack, zap, the
//     file reopened or closed); the journal is the session's (SessionState), so a new pass
//     starts without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "value.h"

namespace qv {

class WorkArea;

struct UndoField {
  std::string name;
  Value before, after;
};

struct UndoStep {
  std::string path;
  std::uint32_t recno = 0;
  bool deleted_before = false, deleted_after = false;
  std::vector<UndoField> fields;
  bool changes_mark() const { return deleted_before != deleted_after; }
};

// A record's deleted mark and its fields other than memos, by name.
struct RecordImage {
  bool deleted = false;
  std::vector<UndoField> fields;  // `before` holds the value; `after` is unused
};
RecordImage record_image(WorkArea& area);
// The step from `before` to `after` of the current record of `area`: the fields that differ
// and the marks. Empty fields and equal marks: nothing changed.
UndoStep step_between(WorkArea& area, const RecordImage& before, const RecordImage& after);

class UndoJournal {
 public:
  void add(UndoStep step);
  // The newest step of the table at `path`, or nullptr.
  const UndoStep* last(const std::string& path) const;
  void drop_last(const std::string& path);
  void forget(const std::string& path);
  // For a command that may change many records: the steps from `mark` on are dropped.
  std::size_t mark() const { return steps_.size(); }
  void cut(std::size_t mark);
  std::size_t size() const { return steps_.size(); }

 private:
  std::vector<UndoStep> steps_;
};

}  // namespace qv
