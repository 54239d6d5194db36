// table_transfer.cpp: create_like, copying records by field name, append from a file.
#include "table_transfer.h"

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
    if (j >= 0) pairs_.emplace_back(i, j);
  }
}

void FieldMap::copy(DbfTable& source, DbfTable& target) const {
  for (const auto& [i, j] : pairs_) target.replace(j, source.field_value(i));
  if (source.deleted() != target.deleted()) target.set_deleted(source.deleted());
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
  source->begin_scan();
  for (std::uint32_t n = 1; n <= count; ++n) {
    if (!source->load(n)) break;
    if (!areas.append_blank()) {
      result.append_refused = true;
      break;
    }
    map.copy(*source, target);
    ++result.appended;
  }
  source->end_scan();
  if (!result.append_refused) areas.set_neterr(false);
  return result;
}

}  // namespace qv
