// table_transfer.h: new tables with another's fields, and records copied between tables.
//
// Invariants:
//  1. create_like never replaces a file that is open in one of the work areas (a Fault
//     naming the area), nor one that another program has open (a Fault from create).
//  2. Fields are matched by name without regard to case; fields of the target without a
//     namesake in the source keep their blank value; source fields without one are ignored.
//  3. The deletion mark travels with the record.
//  4. Values go through DbfTable::replace (copy) or AppendBatch::set (fill), so width checks,
//     memo writes and the change hook apply exactly as for an edit; a character field read
//     into a character field is its bytes, padded or cut, and a field into one of the same
//     definition whose bytes are stored_as_written is its bytes: as the value would give them.
//  5. Between fields of different types or shapes where one is F I Y B or T (tables of
//     different dialects), a value is converted only where the target reads back exactly the
//     value copied (an I into an N wide enough, a Y into a B, a T into a C(19) or wider, a D
//     into a T); otherwise the Fault "VALUE of field F does not fit field G exactly" stops
//     the copy with the record not written.
//  6. append_from appends through one AppendBatch: the append lock is taken once, and a
//     refused lock appends nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "append_batch.h"
#include "dbf_table.h"
#include "work_areas.h"

namespace qv {

// Creates an empty table named `name` (".DBF" added when it has no extension) with the
// fields of `source`, replacing a file of that name (DbfTable::create: by a rename, never
// through a link; `mode_like` as there). Returns the path written.
std::string create_like(WorkAreas& areas, DbfTable& source, std::string_view name,
                        const std::string& mode_like = {});

// The field pairs (source index, target index) of two tables, worked out once.
class FieldMap {
 public:
  FieldMap(const DbfTable& source, const DbfTable& target);
  // Copies the fields of the source's current record into the target's current record,
  // and the deletion mark.
  void copy(DbfTable& source, DbfTable& target) const;
  // The same record built for `batch` (whose table is the target) in `record`.
  void fill(DbfTable& source, AppendBatch& batch, std::string& record) const;
  // Why fill would refuse the source's current record, before anything is written: the
  // first target field its value does not fit ("QTY does not fit N(5)"); nothing when it
  // fits (a conversion between dialects that is not exact, invariant 5, does not). No memo is
  // read for a memo or character field, which take any text.
  std::optional<std::string> misfit(DbfTable& source) const;

 private:
  std::vector<std::pair<int, int>> pairs_;
  // Per pair: both fields, copied: a table may be opened again (a zap reopens it) while the map
  // lives, and its header with it.
  std::vector<std::pair<FieldInfo, FieldInfo>> fields_;
  bool same_layout_ = false;  // the same fields at the same places, no memo: a record copy
  std::vector<std::size_t> checked_;  // same layout: the pairs that are not character fields
  std::vector<bool> exact_;  // per pair: the value written must read back the same (5)
};

// One record, as above, without keeping a map.
void copy_record(DbfTable& source, DbfTable& target);

struct AppendResult {
  bool source_in_use = false;  // the source could not be opened (another program holds it)
  bool append_refused = false;  // a shared append was refused; records before it stay
  std::uint32_t appended = 0;
};

// Appends every record of the table file `name` (physical order, the records present when
// it began) to the table of the current work area, by field name, deletion marks included.
AppendResult append_from(WorkAreas& areas, std::string_view name);

}  // namespace qv
