// dump_formats.h: the rows of quorvel-db dump in the forms other tools take: CSV without
// padding or with ISO dates, JSON lines, and SQL that sqlite3 and psql load.
//
//   | Format | head()                              | put(): one record               | tail()   |
//   |--------|-------------------------------------|---------------------------------|----------|
//   | csv    | DELETED,NAME,... CR LF              | *or empty,value,... CR LF       | nothing  |
//   | jsonl  | nothing                             | {"_deleted":false,"NAME":...} LF | nothing  |
//   | sql    | BEGIN; CREATE TABLE "t" (...);      | INSERT INTO "t" VALUES (...);   | COMMIT;  |
// CSV values: with `trim` without their padding, with `iso_dates` a real day as YYYY-MM-DD
// (any other date text as the other options leave it); quoted as csv_writer.h quotes them.
// JSON and SQL values are typed (value_literals.h): text trimmed, memos whole, numbers as
// numbers, dates as ISO text, logicals as booleans, null where the field holds none. The
// SQL table has a column "_deleted" (boolean, first) for the deletion mark, then one column
// per field, named in lower case (as SQL folds a name written without quotes).
// Invariants:
//  1. Every value is converted from the table's code page to UTF-8 on its own before it is
//     quoted or escaped, so no byte of a double-byte character is ever taken for a quote
//     or a backslash. The text returned is UTF-8.
//  2. A JSON line is one line: every line end in a value is escaped.
#pragma once

#include <string>
#include <vector>

#include "code_page.h"
#include "dbf_table.h"

namespace qv {

enum class DumpFormat { Csv, Jsonl, Sql };

struct DumpStyle {
  DumpFormat format = DumpFormat::Csv;
  bool trim = false;
  bool iso_dates = false;
  std::string sql_table;  // the table's name in SQL
};

// The CSV header row: DELETED, then the fields' names as stored, then CR LF.
std::string csv_header(const std::vector<FieldInfo>& fields);

// Whether the rows are other than the stored text as plain CSV (any option of this file).
inline bool formatted(const DumpStyle& s) {
  return s.format != DumpFormat::Csv || s.trim || s.iso_dates;
}

class FormattedRows {
 public:
  FormattedRows(const DbfTable& table, const CodePage& code_page, DumpStyle style);
  std::string head() const;
  // The row of the table's current record.
  void put(std::string& out, DbfTable& table) const;
  // The rows of n records stored one after another at `records`, of a table without memo or
  // binary fields, converted with `page` (a code page of the table's, used by this thread
  // alone): the rows put() gives for them. Safe to call from several threads at once.
  void put_records(std::string& out, const char* records, std::size_t n,
                   const CodePage& page) const;
  std::string tail() const;

 private:
  void put_row(std::string& out, bool deleted, const std::vector<std::string>& values) const;
  void put_csv_row(std::string& out, bool deleted, const std::vector<std::string>& values) const;
  void put_json_row(std::string& out, bool deleted, const std::vector<std::string>& values) const;
  void put_sql_row(std::string& out, bool deleted, const std::vector<std::string>& values) const;
  void put_typed(std::string& out, const FieldInfo& field, const std::string& value,
                 bool sql) const;

  std::vector<FieldInfo> fields_;
  std::vector<std::string> names_;  // the fields' names in UTF-8
  const CodePage& code_page_;
  DumpStyle style_;
  std::size_t record_length_;
  mutable std::vector<std::string> values_;  // put's
};

}  // namespace qv
