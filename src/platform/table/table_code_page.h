// table_code_page.h: the code page in which a table's character and memo bytes are read.
//
//   | Driver byte (header offset 29)          | Code page                                  |
//   |-----------------------------------------|--------------------------------------------|
//   | one of the driver table (code_page.h)   | that row's code page                       |
//   | 0 (unmarked), or a byte not in the table | QUORVEL_CODE_PAGE when set, else 437       |
// Invariants:
//  1. The result is always a code page of the driver table, so iconv can open it.
//  2. QUORVEL_CODE_PAGE holds the number of a code page of the driver table ("1252"); any
//     other value is a Fault naming the variable, never a silent guess.
//  3. The driver byte is only read here: a table keeps the byte it has.
#pragma once

#include <cstdint>

#include "screen_code_page.h"

namespace qv {

class DbfTable;

constexpr const char* kCodePageVariable = "QUORVEL_CODE_PAGE";

int table_code_page(std::uint8_t driver);
// The conversion of the table's text to and from the screen.
const ScreenCodePage& screen_code_page(const DbfTable& table);

}  // namespace qv
