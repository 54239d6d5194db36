// table_context.h: the expression layer's view of the work areas.
//
// Invariants:
//  1. Fields resolve in the current area when no alias is written, else in the area that
//     find_alias names; a name that matches no field gives nullopt (the compiler decides).
//  2. field_value reads the area's current record buffer; a FieldRef to an area that is no
//     longer in use is a Fault.
//  3. The record state (RECNO, RECCOUNT, DELETED, EOF, BOF, FOUND) is the current area's;
//     an empty current area reads as record 0 of 0, at end and beginning of file.
//  4. field_shape, field_text, field_number, field_date and field_ymd read the record buffer directly
//     (record_context.h): no Value is built per field and evaluation.
//  5. record_raw is the area's record buffer while it holds a record, else empty (an area
//     not in use, end of file); raw_field is the field's place in that buffer.
#pragma once

#include "expr_context.h"
#include "work_areas.h"

namespace qv {

class TableContext : public DataContext {
 public:
  explicit TableContext(WorkAreas& areas) : areas_(areas) {}

  std::optional<FieldRef> resolve_field(std::string_view alias, std::string_view name) override;
  Value field_value(const FieldRef& ref) override;
  FieldShape field_shape(const FieldRef& ref) override;
  std::string_view field_text(const FieldRef& ref, std::string& scratch) override;
  double field_number(const FieldRef& ref) override;
  Date field_date(const FieldRef& ref) override;
  Ymd field_ymd(const FieldRef& ref) override;
  std::string_view record_raw(int area) override;
  std::optional<RawField> raw_field(const FieldRef& ref) override;
  double record_number() override;
  double record_count() override;
  bool deleted() override;
  bool eof() override;
  bool bof() override;
  bool found() override;

 private:
  DbfTable& table_of(const FieldRef& ref);
  WorkAreas& areas_;
};

}  // namespace qv
