// db_seek.cpp: quorvel-db seek FILE --index INDEX.NTX [--fields] — lookups in an index for
// scripts: one key a line on standard input, one answer a line on standard output.
//
// The answer for a key is the record of the first entry that seek finds for it (as F2
// does): for an index of text keys the first key that begins with the line (a blank line:
// the first key), for numbers the key equal to the line read as a number, for dates the key
// of the line read as YYYYMMDD or YYYY-MM-DD; "none" when there is none. Without --fields
// the answer is the record number; with --fields the record as dump writes a row (the
// DELETED column, then the fields, CR LF), with no header row, so line i of the output
// always answers line i of the input.
// Input lines end with LF or CR LF; text keys are UTF-8, converted to the table's code page
// (a character it has no place for is an error exit), answers are UTF-8 (escaped_text.h on
// a terminal, as dump's). A line that is not a number (not a date) for such an index is an
// error exit naming the line; the answers before it are written.
// Invariants:
//  1. Keys are looked up kBatch at a time (seek_records: in key order, in runs each read
//     from the index as one tree), the records of a batch read in one scan of the table, so
//     a batch costs a few reads of the files, not a few per key; its answers are written
//     in the order of its lines, after the whole batch.
//  2. Nothing is written to the files: the table and the index are opened shared.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "code_page.h"
#include "code_page_text.h"
#include "csv_writer.h"
#include "date.h"
#include "db_commands.h"
#include "fault.h"
#include "index_order.h"
#include "stdout_rows.h"
#include "table_code_page.h"
#include "table_files.h"
#include "work_areas.h"

namespace qv {
namespace {

// Lines looked up together: enough of them that in a large index (10,000,000 keys of 25
// bytes take about 360,000 pages) neighbouring keys share the pages read at once.
constexpr std::size_t kBatch = 262144;

// Standard input, one line at a time (without its LF or CR LF), read in large blocks.
class LineReader {
 public:
  bool next(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
      if (at_ == buffer_.size() && !fill()) return any && trimmed(line);
      const std::size_t end = buffer_.find('\n', at_);
      const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
      line.append(buffer_, at_, stop - at_);
      any = true;
      at_ = stop;
      if (end != std::string::npos) {
        ++at_;
        return trimmed(line);
      }
    }
  }

 private:
  static bool trimmed(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  bool fill() {
    buffer_.resize(1 << 16);
    buffer_.resize(std::fread(buffer_.data(), 1, buffer_.size(), stdin));
    at_ = 0;
    return !buffer_.empty();
  }
  std::string buffer_;
  std::size_t at_ = 0;
};

// The value a line stands for in an index of `type` keys; a Fault naming the line when it
// is not one.
Value key_value(char type, const std::string& line, const CodePage& code_page,
                std::uint64_t number) {
  const std::string where = "line " + std::to_string(number) + ": ";
  if (type == 'N') {
    char* end = nullptr;
    const double v = std::strtod(line.c_str(), &end);
    if (line.empty() || *end || !std::isfinite(v))
      throw Fault(FaultKind::Type, where + "not a number: " + line);
    return Value::number(v);
  }
  if (type == 'D') {
    std::string digits = line;
    if (digits.size() == 10 && digits[4] == '-' && digits[7] == '-')
      digits = digits.substr(0, 4) + digits.substr(5, 2) + digits.substr(8, 2);
    const Date d = Date::from_dbf(digits);
    if (digits.size() != 8 || d.empty())
      throw Fault(FaultKind::Type, where + "not a date YYYYMMDD or YYYY-MM-DD: " + line);
    return Value::date(d);
  }
  return Value::character(in_code_page(code_page, line, where + line));
}

// The answers of one batch.
void answer(WorkArea& area, const std::vector<Value>& keys, bool fields, const RecordCsv& row,
            const CodePage& code_page, const StdoutRows& output) {
  const std::vector<std::uint32_t> found = seek_records(area, keys);
  std::string out;
  if (!fields) {
    out.reserve(found.size() * 8);
    for (std::uint32_t recno : found) {
      if (recno)
        out.append(std::to_string(recno)).push_back('\n');
      else
        out.append("none\n");
    }
    output.write(out);
    return;
  }
  DbfTable& t = area.table();
  WorkArea::Scan scan(area);
  for (std::uint32_t recno : found) {
    if (recno == 0 || !t.load(recno))
      out += "none\r\n";
    else
      row.put(out, t);
  }
  output.write(code_page.unchanged_in_utf8(out) ? out : code_page.to_utf8(out));
}

}  // namespace

int db_seek(const ParsedLine& line) {
  const bool fields = line.has("--fields");
  const std::optional<std::string> index = line.value("--index");
  if (!index) return db_wrong_line("seek", "--index INDEX.NTX is missing");
  WorkAreas areas;
  const std::string path = resolve_path(table_file_name(line.arguments()[0]));
  if (!areas.use(path, OpenMode::Shared)) return db_fail(path + ": in use by another program");
  WorkArea& area = areas.current();
  open_index(area, *index);
  const char type = index_order(area)->key_type();
  const CodePage code_page(table_code_page(area.table()));
  const RecordCsv row(area.table());
  const StdoutRows output(false);

  LineReader input;
  std::uint64_t number = 0;
  std::vector<Value> keys;
  std::string text;
  auto flush = [&] {
    if (!keys.empty()) answer(area, keys, fields, row, code_page, output);
    keys.clear();
  };
  try {
    while (input.next(text)) {
      keys.push_back(key_value(type, text, code_page, ++number));
      if (keys.size() == kBatch) flush();
    }
  } catch (const Fault&) {
    flush();
    std::fflush(stdout);
    throw;
  }
  flush();
  return std::fflush(stdout) == 0 ? 0 : db_fail("cannot write standard output");
}

}  // namespace qv
