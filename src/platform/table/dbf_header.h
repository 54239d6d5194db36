// dbf_header.h: the 32-byte header and the field descriptors of a dBase III table.
//
// Reading is tolerant (the variants other writers produce, see doc/dbf-format.md); writing is
// strict (version 0x03 or 0x83, descriptors ended by 0x0D alone, reserved bytes zero). The
// version bytes 0x8B (dBase IV) and 0xF5 (FoxPro 2) are read too, in the same layout: they
// name the memo file's format (memo_format), which a pack keeps.
// Invariants of a DbfHeader returned by read_dbf_header or make_dbf_header:
//  1. fields is not empty; every field has a type in C N D L M and a width of at least 1.
//  2. fields[i].offset is 1 + the sum of the widths before it, and record_length is 1 + the
//     sum of all widths, so every field lies inside a record.
//  3. header_length is at least 32 + 32 * fields.size() + 1 and at most the file size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "memo_format.h"

namespace qv {

struct FieldInfo {
  std::string name;  // as stored (up to 10 bytes), compared without regard to case
  char type = 'C';  // C N D L M
  int width = 0;
  int decimals = 0;  // N only; 0 for the other types
  int offset = 0;  // from the start of the record (byte 0 is the deletion flag)
};

struct DbfHeader {
  std::uint8_t version = 0x03;
  int year = 0, month = 0, day = 0;  // date of last update (year in full, 1900 + byte 1)
  std::uint32_t count = 0;  // record count as the header says it
  std::uint32_t header_length = 0;
  std::uint32_t record_length = 0;
  std::uint8_t language = 0;  // language driver id (code page byte); 0 when unmarked
  std::vector<FieldInfo> fields;

  bool has_memo_fields() const;
  MemoFormat memo_format() const;  // of the memo file, as the version byte names it
  // 0-based index of the field named `name` (case-insensitive), or -1.
  int field_index(std::string_view name) const;
};

constexpr std::uint8_t kVersionPlain = 0x03;
constexpr std::uint8_t kVersionMemo = 0x83;
constexpr std::uint8_t kVersionDbase4Memo = 0x8B;  // dBase IV with a .DBT of its own format
constexpr std::uint8_t kVersionFoxProMemo = 0xF5;  // FoxPro 2 with a .FPT

// The memo format of a table of this version byte: a .FPT for the FoxPro versions (0xF5,
// and 0x30 to 0x32 of Visual FoxPro), the dBase IV .DBT for 0x8B, else the dBase III .DBT.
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

// A header for a new table with these fields (name, type, width, decimals; offsets are
// worked out). Fields outside the rules are a Fault naming `file_name`.
DbfHeader make_dbf_header(std::vector<FieldInfo> fields, const std::string& file_name,
                          FieldRules rules = FieldRules::New);

// The header bytes as written: 32 bytes, the descriptors, 0x0D (header_length bytes).
std::string encode_dbf_header(const DbfHeader& header);
// Bytes 1..7 (date and count), for the update written after changes.
std::string encode_date_and_count(int year, int month, int day, std::uint32_t count);

// Upper-cases ASCII letters (field names, aliases).
std::string upper_ascii(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);

// The field's definition as the user writes it: C(12), N(5), N(8,2), D, L, M.
std::string field_definition(const FieldInfo& f);

}  // namespace qv
