// csv_reader.cpp: RFC 4180 rows (csv_reader.h).
#include "csv_reader.h"

#include "fault.h"

namespace qv {

std::string csv_place(std::uint64_t line, std::size_t column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

int CsvReader::get() {
  const int c = getc_unlocked(in_);  // one reader of the stream, a character at a time
  // Counting happens as the LF is read, so once a row has ended line_ already names the next line;
  // errors use row_line_, the line where the row began.
  if (c == '\n') ++line_;
  return c;
}

void CsvReader::malformed(std::size_t column, const char* what) const {
  throw Fault(csv_place(row_line_, column) + ": " + what);
}

// The values go into the strings `values` already holds (their room kept from row to row),
// so a row of the usual width allocates nothing.
bool CsvReader::next(std::vector<std::string>& values) {
  int c = get();
  row_line_ = line_;
  if (!started_) {
    started_ = true;
    if (c == 0xEF) {  // a byte order mark: EF BB BF
      if (get() != 0xBB || get() != 0xBF) malformed(1, "bytes that are not text before the header");
      c = get();
    }
  }
  while (c == '\n' || c == '\r') c = get();  // empty lines
  if (c == EOF) {
    values.clear();
    return false;
  }
  row_line_ = line_;
  std::size_t n = 0;  // values read
  for (;;) {
    const std::size_t column = n + 1;
    if (n == values.size()) values.emplace_back();
    std::string& value = values[n++];
    value.clear();
    if (c == '"') {
      for (;;) {
        c = get();
        if (c == EOF) malformed(column, "the quoted value is not closed");
        if (c == '"') {
          c = get();
          if (c != '"') break;
        }
        value += static_cast<char>(c);
      }
      if (c != delimiter_ && c != '\n' && c != '\r' && c != EOF)
        malformed(column, "text after the closing quote");
    } else {
      while (c != delimiter_ && c != '\n' && c != '\r' && c != EOF) {
        if (c == '"') malformed(column, "a quote inside a value that is not quoted");
        value += static_cast<char>(c);
        c = get();
      }
    }
    if (c == delimiter_) {
      c = get();
      continue;
    }
    values.resize(n);
    if (c == '\r') {
      c = get();
      if (c != '\n' && c != EOF) malformed(column, "a carriage return not followed by a line end");
    }
    return true;
  }
}

}  // namespace qv
