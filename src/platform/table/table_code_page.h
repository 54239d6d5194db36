// table_code_page.h: the code page in which a table's character and memo bytes are read.
//
//   | Where the code page comes from                | When                                 |
//   |-----------------------------------------------|--------------------------------------|
//   | 1. the driver byte (header offset 29)          | it is one of the driver table        |
//   |                                               | (code_page.h)                        |
//   | 2. a .cpg file beside the table                | the byte is 0 or unknown and the     |
//   |    (same base name, any case)                  | .cpg names a page of code_page.h     |
//   | 3. QUORVEL_CODE_PAGE                           | neither of the above, and it is set  |
//   | 4. code page 437                               | otherwise                            |
// A .cpg holds one encoding name as GIS programs write it: "UTF-8", "ISO-8859-1", "88591",
// "1252", "CP1251", "ANSI 1251", "windows-1250" (code_page_of_name, code_page.h).
// Invariants:
//  1. The result is always a page of code_page.h, so iconv can open it (bar one it lacks).
//  2. QUORVEL_CODE_PAGE holds the number of a code page of code_page.h ("1252"); any other
//     value is a Fault naming the variable, never a silent guess. A .cpg that names no page
//     of the table is passed over, and `info` says so.
//  3. The driver byte wins over a .cpg that names another page; `info` says so.
//  4. The driver byte and the .cpg are only read here: a table keeps the byte it has. A
//     .cpg is written only by carry_cpg, for a table made from another (a copy, a backup),
//     which then reads as its source does.
#pragma once

#include <cstdint>
#include <string>

#include "screen_code_page.h"

namespace qv {

class DbfTable;

constexpr const char* kCodePageVariable = "QUORVEL_CODE_PAGE";

enum class CodePageSource { Driver, Cpg, Setting, Default };

struct TableEncoding {
  int code_page = 437;
  CodePageSource source = CodePageSource::Default;
  std::string cpg_text;  // the .cpg's first line, trimmed; empty when there is none
  int cpg_code_page = 0;  // the page it names; 0 when none or not one of code_page.h
};

// The choice for a table at `table_path` whose driver byte is `driver`.
TableEncoding table_encoding(const std::string& table_path, std::uint8_t driver);
int table_code_page(const DbfTable& table);
// The .cpg of a table `target` made from `source` (a copy, a backup): the source's .cpg text,
// when it has one, written whole and put in place beside the target; otherwise a .cpg that
// stood beside the target is removed, so the new table reads as its driver byte says, as the
// source does.
void carry_cpg(const DbfTable& source, const std::string& target);
// For `info`: "0xC9: code page 1251", "0x00: unmarked, read as 437", "0x00: unmarked, read
// as UTF-8, as the .cpg says", with a note when a .cpg is passed over.
std::string describe_table_encoding(std::uint8_t driver, const TableEncoding& e);
// The conversion of the table's text to and from the screen.
const ScreenCodePage& screen_code_page(const DbfTable& table);

}  // namespace qv
