// table_context.cpp: DataContext over WorkAreas.
#include "table_context.h"

#include "fault.h"
#include "record_context.h"

namespace qv {

// Turns a written alias and name into an area number and field index once, then reads through that
// pair as often as needed. Each field reader first passes the pair through table_of, which checks
// it afresh, because the area may have been closed since it was resolved. The record-state
// functions take no reference and ask the current area directly. Nothing is cached here, so
// results follow the shared work areas as they move.
std::optional<FieldRef> TableContext::resolve_field(std::string_view alias, std::string_view name) {
  const int n = alias.empty() ? areas_.selected() : areas_.find_alias(alias);
  if (n == 0) return std::nullopt;
  WorkArea& a = areas_.area(n);
  if (!a.in_use()) return std::nullopt;
  const int i = a.table().field_index(name);
  if (i < 0) return std::nullopt;
  return FieldRef{n, i};
}

// A FieldRef holds numbers only, with nothing that identifies the table, so it must be resolved
// again after another table is opened in its area.
DbfTable& TableContext::table_of(const FieldRef& ref) {
  WorkArea& a = areas_.area(ref.area);
  if (!a.in_use()) throw Fault("work area " + std::to_string(ref.area) + " is not in use");
  DbfTable& t = a.table();
  if (ref.index < 0 || ref.index >= t.field_count()) throw Fault("field reference out of range");
  return t;
}

Value TableContext::field_value(const FieldRef& ref) {
  return table_of(ref).field_value(ref.index);
}
FieldShape TableContext::field_shape(const FieldRef& ref) {
  return record_field_shape(table_of(ref), ref.index);
}
std::string_view TableContext::field_text(const FieldRef& ref, std::string& scratch) {
  return record_field_text(table_of(ref), ref.index, scratch);
}
double TableContext::field_number(const FieldRef& ref) {
  return record_field_number(table_of(ref), ref.index);
}
Date TableContext::field_date(const FieldRef& ref) {
  return record_field_date(table_of(ref), ref.index);
}
Ymd TableContext::field_ymd(const FieldRef& ref) {
  return record_field_ymd(table_of(ref), ref.index);
}

std::string_view TableContext::record_raw(int area) {
  // The range is tested before area() is called; a bad number gives an empty view where table_of
  // would throw.
  if (area < 1 || area > WorkAreas::kAreas) return {};
  WorkArea& a = areas_.area(area);
  return a.in_use() ? record_raw_bytes(a.table()) : std::string_view();
}
std::optional<RawField> TableContext::raw_field(const FieldRef& ref) {
  return record_raw_field(table_of(ref), ref.index);
}

double TableContext::record_number() { return areas_.current().recno(); }
double TableContext::record_count() { return areas_.current().record_count(); }
bool TableContext::deleted() { return areas_.current().deleted(); }
bool TableContext::eof() { return areas_.current().eof(); }
bool TableContext::bof() { return areas_.current().bof(); }
bool TableContext::found() { return areas_.current().found(); }

}  // namespace qv
