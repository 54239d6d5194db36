// csv_reader.h: rows of RFC 4180 CSV read from a file.
//
// A row is values separated by commas (or another delimiter: ';', a tab) and ended by CR LF
// or LF (or the end of the file). A value in double quotes may hold delimiters, quotes
// (written twice) and line ends. A UTF-8 byte order mark before the first row is skipped.
// Invariants:
//  1. Values are returned as their bytes, quotes removed; nothing is converted or trimmed.
//  2. An empty line is no row. A malformed row (text after a closing quote, a quote inside
//     an unquoted value, a quoted value not closed by the end of the file) is a Fault that
//     names the line and the column.
//  3. line() is the number (from 1) of the line on which the last row read began.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qv {

class CsvReader {
 public:
  // `delimiter` is neither a quote, CR nor LF (usable_delimiter).
  explicit CsvReader(std::FILE* in, char delimiter = ',') : in_(in), delimiter_(delimiter) {}
  // The next row into `values`; false at the end of the file.
  bool next(std::vector<std::string>& values);
  std::uint64_t line() const { return row_line_; }

 private:
  int get();
  [[noreturn]] void malformed(std::size_t column, const char* what) const;

  std::FILE* in_;
  char delimiter_;
  std::uint64_t line_ = 1;  // the line the reader stands on
  std::uint64_t row_line_ = 0;
  bool started_ = false;
};

// Whether `c` can separate values: any byte but a quote, CR, LF and NUL.
inline bool usable_delimiter(char c) { return c != '"' && c != '\r' && c != '\n' && c != '\0'; }

// "line 12, column 3"
std::string csv_place(std::uint64_t line, std::size_t column);

}  // namespace qv
