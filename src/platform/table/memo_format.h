// memo_format.h: the memo file formats a table's version byte can name.
//
// The table header decides the format (DbfHeader::memo_format); new_memo_file (memo_file.h)
// makes the class that reads and writes it, memo_path_for (table_files.h) names its file.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

enum class MemoFormat {
  Dbt3,  // .DBT of 512-byte blocks, text ended by 0x1A (dBase III)
  Dbt4,  // .DBT, block size in its header, each memo after an 8-byte header (dBase IV)
  Fpt,  // .FPT, block size in its header, each memo after a big-endian type and length
};

// One format for each file extension (what looks for a memo file of any format walks these).
inline constexpr MemoFormat kMemoExtensionFormats[] = {MemoFormat::Dbt3, MemoFormat::Fpt};

// The extension of the format's file, upper case without the dot: "DBT" or "FPT".
constexpr std::string_view memo_extension(MemoFormat f) {
  return f == MemoFormat::Fpt ? "FPT" : "DBT";
}

}  // namespace qv
