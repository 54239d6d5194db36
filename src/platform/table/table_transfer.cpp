// table_transfer.cpp: create_like, copying records by field name, append from a file.
#include "table_transfer.h"

#include <algorithm>
#include <cstring>

#include "fault.h"
#include "table_files.h"

namespace qv {

std::string create_like(WorkAreas& areas, DbfTable& source, std::string_view name) {
  const std::string path = resolve_path(table_file_name(name));
  if (const int n = areas.area_holding(path))
    throw Fault(path + ": the file is open in work area " + std::to_string(n) + "; not replaced");
  DbfTable::create(path, source.fields(), source.header().language, FieldRules::AsRead);
  return path;
}

FieldMap::FieldMap(const DbfTable& source, const DbfTable& target) {
  for (int i = 0; i < source.field_count(); ++i) {
    const int j = target.field_index(source.fields()[static_cast<std::size_t>(i)].name);
    if (j < 0) continue;
    pairs_.emplace_back(i, j);
    fields_.emplace_back(&source.fields()[static_cast<std::size_t>(i)],
                         &target.fields()[static_cast<std::size_t>(j)]);
  }
}

void FieldMap::copy(DbfTable& source, DbfTable& target) const {
  for (const auto& [i, j] : pairs_) target.replace(j, source.field_value(i));
  if (source.deleted() != target.deleted()) target.set_deleted(source.deleted());
}

void FieldMap::fill(DbfTable& source, AppendBatch& batch, std::string& record) const {
  record = batch.blank();
  const std::string_view from = source.record_bytes();
  for (std::size_t k = 0; k < pairs_.size(); ++k) {
    const FieldInfo& s = *fields_[k].first;
    const FieldInfo& t = *fields_[k].second;
    if (s.type == 'C' && t.type == 'C') {
      const auto n = static_cast<std::size_t>(std::min(s.width, t.width));
      std::memcpy(record.data() + t.offset, from.data() + s.offset, n);
    } else {
      batch.set(record, pairs_[k].second, source.field_value(pairs_[k].first));
    }
  }
  record[0] = source.deleted() ? '*' : ' ';
}

void copy_record(DbfTable& source, DbfTable& target) {
  FieldMap(source, target).copy(source, target);
}

AppendResult append_from(WorkAreas& areas, std::string_view name) {
  AppendResult result;
  DbfTable& target = areas.current().table();
  const std::string path = resolve_path(table_file_name(name));
  std::unique_ptr<DbfTable> source = DbfTable::open(path, OpenMode::Shared);
  if (!source) {
    result.source_in_use = true;
    return result;
  }
  const FieldMap map(*source, target);
  const std::uint32_t count = source->record_count();
  AppendBatch batch(target);
  if (!batch.locked()) {
    result.append_refused = true;
    areas.set_neterr(true);
    return result;
  }
  std::string record;
  source->begin_scan();
  for (std::uint32_t n = 1; n <= count; ++n) {
    if (!source->load(n)) break;
    map.fill(*source, batch, record);
    batch.add(record);
  }
  source->end_scan();
  batch.finish();
  result.appended = batch.added();
  if (result.appended > 0) areas.current().go_to(batch.last_recno());
  areas.set_neterr(false);
  return result;
}

}  // namespace qv
