// record_context.h: the fields of one table's record buffer, as the expression layer sees them.
//
// The record_field_* functions are the fast paths of DataContext (expr_context.h) over a
// table: character fields are views into the record buffer and numeric fields are read from
// their bytes, so evaluating an expression per record builds no Value per field.
// RecordContext is the context of an index key: the fields of one table and nothing else,
// whatever work area is current.
// Invariants:
//  1. record_field_shape, record_field_text, record_field_number, record_field_date and
//     record_field_ymd agree with DbfTable::field_value: same type, width, decimals, bytes,
//     number and day.
//  2. A view returned by record_field_text is valid until the table's buffer changes.
//  3. RecordContext resolves names without an alias only, in its own table.
//  4. record_raw_bytes is the record buffer that the functions above read, or empty when the
//     table is at no record (the expression then reads the fields one by one).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dbf_table.h"
#include "expr_context.h"

namespace qv {

FieldShape record_field_shape(DbfTable& table, int index);
std::string_view record_field_text(DbfTable& table, int index, std::string& scratch);
double record_field_number(DbfTable& table, int index);
Date record_field_date(DbfTable& table, int index);
Ymd record_field_ymd(DbfTable& table, int index);
// The raw record (empty when no record is loaded) and a field's place in it.
std::string_view record_raw_bytes(const DbfTable& table);
RawField record_raw_field(const DbfTable& table, int index);

class RecordContext final : public DataContext {
 public:
  explicit RecordContext(DbfTable& table) : table_(table) {}

  std::optional<FieldRef> resolve_field(std::string_view alias, std::string_view name) override;
  Value field_value(const FieldRef& ref) override { return table_.field_value(ref.index); }
  FieldShape field_shape(const FieldRef& ref) override {
    return record_field_shape(table_, ref.index);
  }
  std::string_view field_text(const FieldRef& ref, std::string& scratch) override {
    return record_field_text(table_, ref.index, scratch);
  }
  double field_number(const FieldRef& ref) override {
    return record_field_number(table_, ref.index);
  }
  Date field_date(const FieldRef& ref) override { return record_field_date(table_, ref.index); }
  Ymd field_ymd(const FieldRef& ref) override { return record_field_ymd(table_, ref.index); }
  std::string_view record_raw(int) override { return record_raw_bytes(table_); }
  std::optional<RawField> raw_field(const FieldRef& ref) override {
    return record_raw_field(table_, ref.index);
  }

  double record_number() override { return table_.recno(); }
  double record_count() override { return table_.record_count(); }
  bool deleted() override { return table_.at_record() && table_.deleted(); }
  bool eof() override { return !table_.at_record(); }
  bool bof() override { return false; }
  bool found() override { return false; }

 private:
  DbfTable& table_;
};

}  // namespace qv
