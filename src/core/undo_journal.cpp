// undo_journal.cpp: the session's steps and the record images they are made from.
#include "undo_journal.h"

#include <algorithm>

#include "work_areas.h"

namespace qv {

// Reads the current record of the area, so the caller must have positioned it. The fields follow
// the table's own order, which step_between relies on.
RecordImage record_image(WorkArea& area) {
  RecordImage image;
  image.deleted = area.deleted();
  for (const FieldInfo& f : area.table().fields())
    if (f.type != 'M') image.fields.push_back({f.name, area.field(f.name), {}});
  return image;
}

// Fields are paired by position, not by name, so both images must come from the same table. With
// A=1, B=2 before and A=1, B=3 after, the step holds only B, from 2 to 3. Path and record number
// are read from the area now, so it must still stand on the changed record.
UndoStep step_between(WorkArea& area, const RecordImage& before, const RecordImage& after) {
  UndoStep step{area.table().path(), area.recno(), before.deleted, after.deleted, {}};
  for (std::size_t i = 0; i < before.fields.size() && i < after.fields.size(); ++i)
    if (!(before.fields[i].before == after.fields[i].before))
      step.fields.push_back(
          {before.fields[i].name, before.fields[i].before, after.fields[i].before});
  return step;
}

void UndoJournal::add(UndoStep step) {
  // A step that changed nothing is not kept; it would otherwise be the one last() returns, ahead
  // of a real change.
  if (step.fields.empty() && !step.changes_mark()) return;
  steps_.push_back(std::move(step));
}

// Steps of different tables share one list, so the search runs from the newest back to the first
// with this path. The pointer leads into the vector: copy what is needed before add, drop_last,
// forget or cut changes the list.
const UndoStep* UndoJournal::last(const std::string& path) const {
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
    if (it->path == path) return &*it;
  return nullptr;
}

void UndoJournal::drop_last(const std::string& path) {
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
    if (it->path == path) {
      // A reverse iterator's base lies one element further on: for the step at index 2 base() is
      // index 3, so the iterator is advanced once to make base() index 2. The erase invalidates
      // the loop's iterators, hence the return right after it.
      steps_.erase(std::next(it).base());
      return;
    }
}

void UndoJournal::forget(const std::string& path) {
  // Steps of other tables stay in their order, but the list gets shorter, so a mark taken earlier
  // may no longer fit it.
  std::erase_if(steps_, [&](const UndoStep& s) { return s.path == path; });
}

void UndoJournal::cut(std::size_t mark) {
  // With 5 steps and mark 3 the first three stay. The test matters when steps were forgotten since
  // the mark was taken: resize to a larger number would add blank steps.
  if (mark < steps_.size()) steps_.resize(mark);
}

}  // namespace qv
