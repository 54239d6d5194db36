// dump_formats.cpp: the head, rows and tail of each dump format (dump_formats.h).
#include "dump_formats.h"

#include <cctype>
#include <utility>

#include "csv_writer.h"
#include "value_literals.h"

namespace qv {
namespace {

std::string lower(std::string s) {
  // The cast matters because std::tolower is undefined for negative values, which bytes of 0x80
  // and above become where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string utf8(const CodePage& page, std::string_view bytes) {
  if (page.unchanged_in_utf8(bytes)) return std::string(bytes);
  return page.to_utf8(bytes);
}

}  // namespace

// Names go in as the table stores them and are not converted here; head() converts the finished
// row. Fields NAME and AGE give DELETED,NAME,AGE and CR LF.
std::string csv_header(const std::vector<FieldInfo>& fields) {
  std::string out = "DELETED";
  for (const FieldInfo& f : fields) {
    out += ',';
    put_csv(out, f.name);
  }
  return out + "\r\n";
}

// The field list is copied but the code page is held by reference, so it must outlive this object.
// Names are converted once here and reused by head() and by each JSON row.
FormattedRows::FormattedRows(const DbfTable& table, const CodePage& code_page, DumpStyle style)
    : fields_(table.fields()),
      code_page_(code_page),
      style_(std::move(style)),
      record_length_(table.header().record_length) {
  for (const FieldInfo& f : fields_) names_.push_back(utf8(code_page_, f.name));
  values_.resize(fields_.size());
}

std::string FormattedRows::head() const {
  std::string out;
  switch (style_.format) {
    case DumpFormat::Csv: out = utf8(code_page_, csv_header(fields_)); break;
    case DumpFormat::Jsonl: break;
    case DumpFormat::Sql:
      // The transaction opened here is closed by tail(), so the output is complete only as head(),
      // the rows, then tail().
      out = "BEGIN;\nCREATE TABLE " + sql_identifier(style_.sql_table) +
            " (\n  \"_deleted\" boolean NOT NULL";
      for (std::size_t i = 0; i < fields_.size(); ++i)
        out += ",\n  " + sql_identifier(lower(names_[i])) + " " + sql_type(fields_[i]);
      out += "\n);\n";
      break;
  }
  return out;
}

std::string FormattedRows::tail() const {
  return style_.format == DumpFormat::Sql ? "COMMIT;\n" : "";
}

// Converts the current record into the shared scratch values_, one slot per field, then formats
// it. Although const, it writes to that member, so two threads must not call it on the same
// object.
void FormattedRows::put(std::string& out, DbfTable& table) const {
  const std::string_view record = table.record_bytes();
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const FieldInfo& f = fields_[i];
    // Memo text is not in the record's own bytes, so it is fetched through the table.
    if (f.type == 'M')
      values_[i] = utf8(code_page_, table.memo_text(static_cast<int>(i)));
    else if (binary_field(f))  // I Y B T: the text of their values
      values_[i] = table.stored_text(static_cast<int>(i));
    else
      values_[i] = utf8(code_page_, record.substr(static_cast<std::size_t>(f.offset),
                                                  static_cast<std::size_t>(f.width)));
  }
  put_row(out, record[0] == '*', values_);
}

void FormattedRows::put_records(std::string& out, const char* records, std::size_t n,
                                const CodePage& page) const {
  // A local vector instead of values_ keeps concurrent calls from overwriting each other's values.
  std::vector<std::string> values(fields_.size());
  for (std::size_t r = 0; r < n; ++r) {
    // Records lie back to back: with a record length of 50, record 2 starts at byte 100. The
    // buffer must hold n whole records.
    const std::string_view record(records + r * record_length_, record_length_);
    for (std::size_t i = 0; i < fields_.size(); ++i)
      values[i] = utf8(page, record.substr(static_cast<std::size_t>(fields_[i].offset),
                                           static_cast<std::size_t>(fields_[i].width)));
    put_row(out, record[0] == '*', values);
  }
}

void FormattedRows::put_row(std::string& out, bool deleted,
                            const std::vector<std::string>& values) const {
  switch (style_.format) {
    case DumpFormat::Csv: put_csv_row(out, deleted, values); break;
    case DumpFormat::Jsonl: put_json_row(out, deleted, values); break;
    case DumpFormat::Sql: put_sql_row(out, deleted, values); break;
  }
}

void FormattedRows::put_csv_row(std::string& out, bool deleted,
                                const std::vector<std::string>& values) const {
  // The first column is the deletion mark: a deleted row starts with "*," and a live one with just
  // ",".
  if (deleted) out += '*';
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    out += ',';
    const FieldInfo& f = fields_[i];
    const std::string_view value = style_.trim ? trimmed_value(f, values[i]) : values[i];
    // A date that iso_date rejects falls back to its text. The result stays in a local because
    // put_csv receives a view into it.
    const auto iso = f.type == 'D' && style_.iso_dates ? iso_date(value) : std::nullopt;
    put_csv(out, iso ? std::string_view(*iso) : value);
  }
  out += "\r\n";
}

// The trim and iso_dates options have no effect here or in SQL rows; put_typed decides by field
// type alone.
void FormattedRows::put_json_row(std::string& out, bool deleted,
                                 const std::vector<std::string>& values) const {
  out += deleted ? "{\"_deleted\":true" : "{\"_deleted\":false";
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    out += ',';
    put_json_string(out, names_[i]);
    out += ':';
    put_typed(out, fields_[i], values[i], false);
  }
  out += "}\n";
}

void FormattedRows::put_sql_row(std::string& out, bool deleted,
                                const std::vector<std::string>& values) const {
  // No column list is given, so the values must keep the order of head()'s CREATE TABLE: _deleted
  // first, then the fields.
  out += "INSERT INTO " + sql_identifier(style_.sql_table) + " VALUES (";
  out += deleted ? "TRUE" : "FALSE";
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    out += ',';
    put_typed(out, fields_[i], values[i], true);
  }
  out += ");\n";
}

// A typed value: the same literals in JSON and SQL but for strings and the null's spelling.
void FormattedRows::put_typed(std::string& out, const FieldInfo& f, const std::string& value,
                              bool sql) const {
  const char* const null = sql ? "NULL" : "null";
  switch (f.type) {
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'B': {
      const auto n = number_literal(value);
      // A double beyond plain digits is written with its exponent, a number in JSON and SQL.
      out += n ? *n : f.type == 'B' && !value.empty() ? value : null;
      return;
    }
    case 'D': {
      const auto d = iso_date(value);
      // A date that cannot be read becomes null here, whereas CSV keeps its text.
      if (!d)
        out += null;
      else if (sql)
        put_sql_string(out, *d);
      else
        put_json_string(out, *d);
      return;
    }
    case 'T': {  // the ISO date-time, or null when the field holds none
      const std::string_view text = trimmed_value(f, value);
      if (text.empty())
        out += null;
      else if (sql)
        put_sql_string(out, text);
      else
        put_json_string(out, text);
      return;
    }
    case 'L': {
      const auto b = logical_value(value);
      // Three outcomes: no value gives null, otherwise the contained boolean picks the word.
      out += !b ? null : *b ? (sql ? "TRUE" : "true") : (sql ? "FALSE" : "false");
      return;
    }
    default: {
      // Text that is empty after trimming is still written as a string, not as null.
      const std::string_view text = trimmed_value(f, value);
      if (sql)
        put_sql_string(out, text);
      else
        put_json_string(out, text);
    }
  }
}

}  // namespace qv
