// csv_writer.h: RFC 4180 text of values and of whole records, as quorvel-db dump writes it.
//
// Invariants:
//  1. needs_quotes(v) is true exactly when v holds a comma, a quote, CR or LF.
//  2. put_csv appends v as it stands, or quoted with its quotes doubled when needs_quotes(v).
//  3. RecordCsv::put appends one row of a record: "*" for a deleted record (else nothing),
//     then for each field a comma and put_csv of its bytes (a memo field: of its text; a
//     binary field: of DbfTable::stored_text), then CR LF. A record without memo or binary
//     fields and without a byte to quote in it is copied field by field without a look at
//     each field; the text is the same either way, and the same as rows_of_block gives for a
//     block of records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbf_table.h"

namespace qv {

bool needs_quotes(std::string_view v);
void put_csv(std::string& out, std::string_view v);

class RecordCsv {
 public:
  explicit RecordCsv(const DbfTable& table);
  // The row of the table's current record.
  void put(std::string& out, DbfTable& table) const;
  // Whether rows_of_block can write the rows of this table (no memo or binary field).
  bool plain() const { return !has_memo_; }
  // The rows of n records stored one after another at `records`, followed by at least 16
  // more bytes that may be read (their text is not written). Only for a plain() table. The
  // text is written at the start of `buffer`, which is grown as needed but never shrunk (a
  // buffer used again is not filled again); the view returned is where it lies. Safe to call
  // from several threads at once, each with a buffer of its own.
  std::string_view rows_of_block(std::string& buffer, const char* records, std::size_t n) const;
  // The most bytes of the row of a record without quote characters (every field in quotes,
  // the deletion mark included).
  std::size_t most_row_bytes() const { return row_bytes_ + 2 * fields_.size(); }

 private:
  struct Field {
    std::size_t offset, width;
    bool memo;  // a memo or binary field: its text is not its bytes
    std::vector<std::pair<std::size_t, std::uint64_t>> masks;  // map_ words and their bits
  };
  void map_quotes(std::string_view record) const;
  static bool quoted(const Field& f, const std::uint64_t* map);
  void put_plain(std::string& out, bool deleted) const;
  void put_quoted(std::string& out, std::string_view record) const;

  std::vector<Field> fields_;
  bool has_memo_ = false;
  std::size_t row_bytes_ = 0;  // a plain row: mark, one comma per field, the fields, CR LF
  mutable std::string padded_;  // the record and zeros: whole blocks of 16 bytes, and one more
  mutable std::vector<std::uint64_t> map_;  // put's map: bit i, byte i of the record needs quotes
  std::size_t record_length_ = 0;
};

}  // namespace qv
