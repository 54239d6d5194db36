// dbf_header.h: the 32-byte header and the field descriptors of a table of any dialect
// (dbf_dialect.h).
//
// Reading is tolerant (the variants other writers produce, see doc/dbf-format.md); writing is
// strict (the dialect's version byte, descriptors ended by 0x0D alone and, in Visual FoxPro,
// the 263-byte backlink area of NULs; reserved bytes zero).
// Invariants of a DbfHeader returned by read_dbf_header or make_dbf_header:
//  1. fields is not empty; every field has a width of at least 1 and a type of the dialect's
//     field_types, or read_only_reason names the field whose type is not one of them.
//  2. fields[i].offset is 1 + the sum of the widths before it, and record_length is 1 + the
//     sum of all widths, so every field lies inside a record.
//  3. header_length is at least 32 + 32 * fields.size() + 1 and at most the file size.
//  4. read_only_reason is empty exactly when the table can be written back as its own
//     programs would: no production index flag, no null flags, no autoincrement field, no
//     field type outside field_types(dialect), no dBase IV SQL table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbf_dialect.h"

namespace qv {

struct FieldInfo {
  std::string name;  // as stored (up to 10 bytes), compared without regard to case
  char type = 'C';  // C N D L M; F I Y T B; another type read-only
  int width = 0;
  int decimals = 0;  // N F B Y; 0 for the other types
  int offset = 0;  // from the start of the record (byte 0 is the deletion flag)
  std::uint8_t flags = 0;  // Visual FoxPro: descriptor byte 18 (kFieldNullable ...)
};

// The field as its value is seen (read, shown, typed, compared): F I Y B are numbers N(w,d)
// (I as N(11,0), Y as N(19,4), B as N(19,d), or N(19,6) when d is 0), T is text C(19) (the ISO date-time
// "YYYY-MM-DDTHH:MM:SS"), a field of an unknown type is text of its width; the others as
// they are.
FieldInfo value_shape(const FieldInfo& field);
// A field whose bytes are a binary number, not text: I Y B T, the null flags (type 0) and a
// 4-byte memo field.
bool binary_field(const FieldInfo& field);

struct DbfHeader {
  std::uint8_t version = 0x03;
  int year = 0, month = 0, day = 0;  // date of last update (year in full, from byte 1)
  std::uint32_t count = 0;  // record count as the header says it
  std::uint32_t header_length = 0;
  std::uint32_t record_length = 0;
  std::uint8_t language = 0;  // language driver id (code page byte); 0 when unmarked
  std::uint8_t table_flags = 0;  // byte 28 (kTableHasProductionIndex ...)
  Dialect dialect = Dialect::DBase3;
  std::vector<FieldInfo> fields;
  // Why the table cannot be written (invariant 4); empty when it can.
  std::string read_only_reason;
  // Visual FoxPro: the bytes after the 0x0D (the backlink area), as read; "" elsewhere.
  std::string backlink;

  bool has_memo_fields() const;
  MemoFormat memo_format() const { return memo_format_of(dialect); }
  // A new record: the deletion flag and every field blank (blanks; zero bytes in the binary
  // fields I Y B T, a 4-byte memo field and the null flags).
  std::string blank_record() const;
  // 0-based index of the field named `name` (case-insensitive), or -1.
  int field_index(std::string_view name) const;
};

constexpr std::uint8_t kVersionPlain = 0x03;
constexpr std::uint8_t kVersionMemo = 0x83;
constexpr std::uint8_t kVersionDbase4Memo = 0x8B;  // dBase IV with a .DBT of its own format
constexpr std::uint8_t kVersionFoxProMemo = 0xF5;  // FoxPro 2 with a .FPT

// The memo format of a table of this version byte, by its dialect (dbf_dialect.h): a .FPT
// for FoxPro 2 and Visual FoxPro, the dBase IV .DBT for dBase IV, else the dBase III .DBT.
MemoFormat memo_format_of(std::uint8_t version);
constexpr int kMaxFields = 128;
constexpr int kMaxRecordLength = 4000;

// Reads and checks the header of an open table file of `file_size` bytes. A header that
// does not add up is a Fault naming `file_name`.
class TableFile;
DbfHeader read_dbf_header(const TableFile& file, std::uint64_t file_size);

// Which widths a new table may have: New keeps to the dBase III rules; AsRead takes what
// read_dbf_header accepts, so that a copy of a table from another writer (a numeric field
// of 24 places, a character field wider than 254) keeps that table's fields.
enum class FieldRules { New, AsRead };

// A header for a new table of `dialect` with these fields (name, type, width, decimals;
// offsets are worked out). Fields outside the rules, or of a type the dialect does not
// have, are a Fault naming `file_name`.
DbfHeader make_dbf_header(std::vector<FieldInfo> fields, const std::string& file_name,
                          FieldRules rules = FieldRules::New, Dialect dialect = Dialect::DBase3);

// The header length a header of `fields` descriptors has in `dialect`.
std::uint32_t header_length_for(Dialect dialect, std::size_t fields);

// The header bytes as written: 32 bytes, the descriptors, 0x0D, in Visual FoxPro the backlink
// area (header_length bytes): the path read, up to its first NUL, then NULs; a path with a
// byte below 0x20 is written as none.
std::string encode_dbf_header(const DbfHeader& header);
// Bytes 1..7 (date and count), for the update written after changes. The year byte is the
// year - 1900 in dBase, the year's last two digits in FoxPro and Visual FoxPro (read back
// as 2000 + the byte below 80, which their readers do too).
std::string encode_date_and_count(int year, int month, int day, std::uint32_t count,
                                  Dialect dialect = Dialect::DBase3);

// The field types of a dialect as a list: "C N D L M F".
std::string type_list(Dialect dialect);

// Upper-cases ASCII letters (field names, aliases).
std::string upper_ascii(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);

// The field's definition as the user writes it: C(12), N(5), N(8,2), D, L, M.
std::string field_definition(const FieldInfo& f);

}  // namespace qv
