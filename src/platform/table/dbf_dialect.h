// dbf_dialect.h: the families of tables read and written, told apart by the version byte.
//
//   | Version byte           | Dialect        | Memo file      | Header after the descriptors |
//   |------------------------|----------------|----------------|------------------------------|
//   | 0x03, 0x83             | DBase3         | .DBT (III)     | 0x0D                         |
//   | 0x04, 0x8B, 0x7B       | DBase4         | .DBT (IV)      | 0x0D                         |
//   | 0x43, 0x63, 0xCB (SQL) | DBase4         | .DBT (IV)      | 0x0D                         |
//   | 0xF5, 0xFB             | FoxPro         | .FPT           | 0x0D                         |
//   | 0x30, 0x31, 0x32       | VisualFoxPro   | .FPT           | 0x0D, 263-byte backlink area |
//
// A plain 0x03 table may come from any of them: it has the dBase III layout, and an F field
// in it (as GIS writers store real numbers) is read like N.
// Invariants:
//  1. dialect_of_version knows every byte of the table above and no other.
//  2. written_version(d, memo) read back by dialect_of_version gives d again, except that a
//     dBase IV or FoxPro table without memo fields is written 0x03 (its own programs write
//     that too, and the layout is the same).
//  3. field_types(d) lists the types this engine reads and writes in dialect d; a table with
//     another type opens read-only (read_only_reason in DbfHeader).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "memo_format.h"

namespace qv {

enum class Dialect : std::uint8_t { DBase3, DBase4, FoxPro, VisualFoxPro };

struct VersionInfo {
  Dialect dialect = Dialect::DBase3;
  bool sql = false;  // a dBase IV SQL table (0x43, 0x63, 0xCB)
};

std::optional<VersionInfo> dialect_of_version(std::uint8_t version);
// The version byte a table of this dialect is written with.
std::uint8_t written_version(Dialect dialect, bool has_memo);
// "dBase III", "dBase IV", "FoxPro 2", "Visual FoxPro".
std::string_view dialect_name(Dialect dialect);
std::string_view field_types(Dialect dialect);
MemoFormat memo_format_of(Dialect dialect);
std::string_view memo_format_name(MemoFormat format);  // ".DBT (dBase III)" ...

// The area after the 0x0D of a Visual FoxPro header: the database container's path, NULs.
constexpr std::uint32_t kBacklinkBytes = 263;
constexpr std::uint32_t kVfpMemoWidth = 4;  // a VFP memo field: the block as 4 bytes

// Byte 28 of the header.
constexpr std::uint8_t kTableHasProductionIndex = 0x01;  // a .MDX / .CDX kept with the table
constexpr std::uint8_t kTableHasMemo = 0x02;  // VFP: the table has a memo file
// Byte 18 of a VFP field descriptor.
constexpr std::uint8_t kFieldSystem = 0x01;  // hidden (the _NullFlags field)
constexpr std::uint8_t kFieldNullable = 0x02;
constexpr std::uint8_t kFieldBinary = 0x04;
constexpr std::uint8_t kFieldAutoIncrement = 0x08;

}  // namespace qv
