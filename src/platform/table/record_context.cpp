// record_context.cpp: field fast paths over a table's record buffer.
#include "record_context.h"

#include "dbf_date_parts.h"
#include "dbf_field.h"

namespace qv {

namespace {
const FieldInfo& info(const DbfTable& table, int index) {
  // A negative index becomes a huge unsigned one in the cast, so at() throws for it just as for
  // one past the last field.
  return table.fields().at(static_cast<std::size_t>(index));
}

// The field's bytes in the record buffer, for a FieldInfo already looked up.
std::string_view bytes_of(const DbfTable& table, const FieldInfo& f) {
  return table.record_bytes().substr(static_cast<std::size_t>(f.offset),
                                     static_cast<std::size_t>(f.width));
}
}  // namespace

FieldShape record_field_shape(DbfTable& table, int index) {
  const FieldInfo& f = info(table, index);
  if (f.type == 'C') return {ValueType::Character, 0, 0};  // a text's width is its length
  // An F field is not taken here but goes through field_value below, as in record_field_number.
  if (f.type == 'N') return {ValueType::Numeric, f.width, f.decimals};
  const Value v = table.field_value(index);
  return {v.type(), v.width(), v.decimals()};
}

std::string_view record_field_text(DbfTable& table, int index, std::string& scratch) {
  const FieldInfo& f = info(table, index);
  if (f.type == 'C') return bytes_of(table, f);
  // The Value is a temporary that ends with this statement, so its text is kept in the caller's
  // scratch; the view returned is good only while scratch is left alone.
  scratch = table.field_value(index).text();
  return scratch;
}

double record_field_number(DbfTable& table, int index) {
  const FieldInfo& f = info(table, index);
  if (f.type == 'N') return decode_number(bytes_of(table, f));
  return table.field_value(index).number();
}

Date record_field_date(DbfTable& table, int index) {
  const FieldInfo& f = info(table, index);
  if (f.type == 'D') return Date::from_dbf(bytes_of(table, f));
  return table.field_value(index).date_value();
}

Ymd record_field_ymd(DbfTable& table, int index) {
  const FieldInfo& f = info(table, index);
  // No Date is built on this path, so dbf_date_parts must treat a blank or impossible day such as
  // 20230231 exactly as Date::from_dbf followed by ymd() does.
  if (f.type == 'D') return dbf_date_parts(bytes_of(table, f));
  return table.field_value(index).date_value().ymd();
}

std::string_view record_raw_bytes(const DbfTable& table) {
  return table.at_record() ? table.record_bytes() : std::string_view();
}

RawField record_raw_field(const DbfTable& table, int index) {
  // The offset counts from the start of record_raw_bytes, whose byte 0 is the deletion mark.
  const FieldInfo& f = info(table, index);
  // An F field's bytes are an N field's: the flat conditions read them alike.
  return {f.offset, f.width, f.type == 'F' ? 'N' : f.type, f.decimals};
}

std::optional<FieldRef> RecordContext::resolve_field(std::string_view alias,
                                                     std::string_view name) {
  if (!alias.empty()) return std::nullopt;
  const int i = table_.field_index(name);
  if (i < 0) return std::nullopt;
  // The area is a filler 0: the overrides of RecordContext read only ref.index.
  return FieldRef{0, i};
}

}  // namespace qv
