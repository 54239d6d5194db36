// db_dump.cpp: quorvel-db dump FILE [--index INDEX.NTX] [--for EXPR] [--raw] [--trim]
// [--iso-dates] [--format csv|jsonl|sql [--table NAME]] — the records, in record order or in
// the order of an index, optionally only those for which a condition is true.
//
// CSV (RFC 4180) unless --format says otherwise. Header row: DELETED, then the field names.
// Each row: "*" or empty, then each field's text as stored in the record (memo fields: the
// memo's text). Lines end with CR LF; a value with a comma, a quote, CR or LF is quoted with
// its quotes doubled. --trim and --iso-dates, and the formats jsonl and sql, write the values
// as dump_formats.h says; the SQL table is named by --table, else by the file's name without
// its extension, in lower case.
// Text: UTF-8, converted from the table's code page (table_code_page.h); with --raw the
// bytes as stored. The condition is typed in UTF-8 and converted to the table's code page
// before it is compiled, so its literals compare with the stored bytes.
// A condition that does not compile, whose value is not logical, or that holds a character
// the table's code page has no place for is an error exit before any row is written.
// Standard output that is a terminal gets the text shown inert (escaped_text.h,
// inert_for_terminal): a field's escape sequence is shown, never acted on. Into a pipe or a
// file the bytes go as they are. The text is written in whole rows, so a row's CR LF is
// never split between two writes.
// The text goes out in chunks of about a megabyte through OrderedOutput: the rows of a
// block of records (the plain scan) are made on worker threads, any other chunk is
// converted on one, and a writer thread writes them in their order, so the text is the one
// a single thread writes (QUORVEL_THREADS=1 makes it so). A write that fails is an error
// exit, whether its bytes were buffered or not.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "code_page.h"
#include "code_page_text.h"
#include "csv_writer.h"
#include "db_commands.h"
#include "dump_formats.h"
#include "expression.h"
#include "index_order.h"
#include "ordered_output.h"
#include "os_path.h"
#include "output_reserve.h"
#include "progress_line.h"
#include "stdout_rows.h"
#include "table_code_page.h"
#include "table_context.h"
#include "table_files.h"
#include "work_areas.h"

namespace qv {
namespace {

struct DumpOptions {
  std::string file;
  std::optional<std::string> index;
  std::optional<std::string> condition;
  bool raw = false;
  DumpStyle style;
};

// The SQL table of a file: its name without the extension, in lower case.
std::string sql_table_of(const std::string& file) {
  std::string base = file_name_of(file);
  base = base.substr(0, base.rfind('.'));
  for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return base;
}

// The options, or the message that names the one that is wrong.
std::variant<DumpOptions, std::string> options_of(const ParsedLine& line) {
  DumpOptions o{
      line.arguments()[0], line.value("--index"), line.value("--for"), line.has("--raw"), {}};
  o.style.trim = line.has("--trim");
  o.style.iso_dates = line.has("--iso-dates");
  const std::string format = line.value("--format").value_or("csv");
  if (format == "jsonl") {
    o.style.format = DumpFormat::Jsonl;
  } else if (format == "sql") {
    o.style.format = DumpFormat::Sql;
  } else if (format != "csv") {
    return "--format: one of csv, jsonl, sql";
  }
  if (const auto table = line.value("--table")) {
    if (o.style.format != DumpFormat::Sql) return "--table goes with --format sql";
    o.style.sql_table = *table;
  } else {
    o.style.sql_table = sql_table_of(o.file);
  }
  if (o.raw && formatted(o.style))
    return "--raw writes the stored bytes as CSV; it goes with none of --trim, --iso-dates, "
           "--format";
  return o;
}

constexpr std::size_t kChunkBytes = 1 << 20;  // records read, and text handed on, at a time

// The table's code page for work on any thread: a CodePage serves one thread at a time, so
// each piece of work takes one of its own from the spares (opened when none is free).
class CodePages {
 public:
  explicit CodePages(int number) : number_(number) {}
  template <typename Work>
  auto with_page(Work work) {
    std::unique_ptr<CodePage> page = pages_.take();
    if (!page) page = std::make_unique<CodePage>(number_);
    auto result = work(*page);
    pages_.give(std::move(page));
    return result;
  }

 private:
  int number_;
  Spares<std::unique_ptr<CodePage>> pages_{16};
};

// `text`, which lies in `buffer`, in UTF-8: as it is when it needs no conversion, else
// converted into `buffer`.
std::string_view utf8_in_buffer(std::string_view text, std::string& buffer, CodePages& pages) {
  return pages.with_page([&](const CodePage& page) {
    if (page.unchanged_in_utf8(text)) return text;
    buffer = page.to_utf8(text);
    return std::string_view(buffer);
  });
}

// The rows of n records stored at `records` (and 16 bytes more that may be read), made in
// `buffer` on a worker.
using BlockRows =
    std::function<std::string_view(std::string& buffer, const char* records, std::uint32_t n)>;

// Every record in record order, a block of records at a time read straight from the file
// (a table without memo or binary fields, no index, no condition). This thread asks the
// table how many records it holds before each block (records appended meanwhile are dumped
// too); a worker reads the block and makes its rows.
void dump_blocks(DbfTable& t, const BlockRows& rows_of, OrderedOutput& output,
                 Spares<std::string>& blocks, ProgressLine& progress) {
  const auto per_block =
      static_cast<std::uint32_t>(std::max<std::size_t>(1, kChunkBytes / t.header().record_length));
  const std::size_t block_bytes = std::size_t{per_block} * t.header().record_length + 16;
  const DbfTable& table = t;
  std::uint32_t first = 1;
  for (std::uint32_t total; first <= (total = t.record_count());) {
    const std::uint32_t n = std::min(per_block, total - first + 1);
    output.submit([&table, &rows_of, &blocks, block_bytes, first, n](std::string& buffer) {
      std::string block = blocks.take();
      block.reserve(block_bytes);  // neither the read nor the 16 bytes after it move it
      const std::uint32_t got = table.read_held_records(first, n, block);
      block.append(16, '\0');
      const std::string_view rows = rows_of(buffer, block.data(), got);
      blocks.give(std::move(block));
      return rows;
    });
    first += n;
    progress.report(first - 1, total);
  }
  progress.finish();
}

}  // namespace

int db_dump(const ParsedLine& line) {
  auto parsed = options_of(line);
  if (const std::string* wrong = std::get_if<std::string>(&parsed))
    return db_wrong_line("dump", *wrong);
  const DumpOptions& options = std::get<DumpOptions>(parsed);
  WorkAreas areas;
  const std::string path = resolve_path(table_file_name(options.file));
  if (!areas.use(path, OpenMode::Shared)) return db_fail(path + ": in use by another program");
  WorkArea& area = areas.current();
  DbfTable& t = area.table();
  if (options.index) open_index(area, *options.index);

  const CodePage code_page(table_code_page(t));
  TableContext context(areas);
  std::optional<Expression> condition;
  if (options.condition) {
    const std::string text = in_code_page(code_page, *options.condition, *options.condition);
    condition.emplace(Expression::compile(text, context));
    if (!condition->evaluate().is_logical())  // on the first record (or the blank one)
      return db_fail(*options.condition + ": Condition not logical");
  }

  std::optional<FormattedRows> formatted_rows;  // the rows in UTF-8 already
  if (formatted(options.style)) formatted_rows.emplace(t, code_page, options.style);
  std::string out = formatted_rows ? formatted_rows->head() : csv_header(t.fields());
  ProgressLine progress("dump " + path);
  const std::uint32_t total = area.record_count();
  std::uint64_t visited = 0;
  const RecordCsv row(t);
  // The CSV of a table without memo fields is at most a row of quoted fields a record (but
  // for quote characters and text that grows in UTF-8): room for it is reserved when it goes
  // into a new file.
  std::optional<OutputReserve> reserve;
  if (!formatted_rows && row.plain())
    reserve.emplace(STDOUT_FILENO, out.size() + std::uint64_t{total} * row.most_row_bytes());
  // A chunk ends with a row's CR LF, never inside a character: no byte of a double-byte
  // character is a CR or LF. Each is converted on a worker and written in its turn.
  const StdoutRows stdout_rows(options.raw);
  const bool blocks = !options.index && !condition && row.plain();
  // These outlive the jobs that use them.
  Spares<std::string> spare_blocks(8);
  CodePages pages(code_page.number());
  const bool raw = options.raw;
  const FormattedRows* const styled = formatted_rows ? &*formatted_rows : nullptr;
  const BlockRows rows_of = [&row, &pages, raw, styled](std::string& buffer, const char* records,
                                                        std::uint32_t n) {
    if (styled) {
      buffer.clear();
      pages.with_page([&](const CodePage& page) {
        styled->put_records(buffer, records, n, page);
        return 0;
      });
      return std::string_view(buffer);
    }
    const std::string_view rows = row.rows_of_block(buffer, records, n);
    return raw ? rows : utf8_in_buffer(rows, buffer, pages);
  };
  OrderedOutput output(blocks ? output_workers() : std::min(output_workers(), 1u),
                       [&stdout_rows](std::string_view text) { stdout_rows.write(text); });
  const bool convert = !options.raw && !formatted_rows;
  auto flush = [&] {
    output.submit([&pages, convert, chunk = std::move(out)](std::string& buffer) mutable {
      buffer.swap(chunk);
      return convert ? utf8_in_buffer(buffer, buffer, pages) : std::string_view(buffer);
    });
    out.clear();
    out.reserve(kChunkBytes + (1 << 16));
  };
  auto written = [&] {
    output.finish();
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (reserve) reserve->release();
    return !failed;
  };
  if (blocks) {
    flush();  // the header row, or the SQL's head
    dump_blocks(t, rows_of, output, spare_blocks, progress);
    if (formatted_rows) {
      out += formatted_rows->tail();
      flush();
    }
    return written() ? 0 : db_fail("cannot write standard output");
  }
  WorkArea::Scan scan(area);
  for (area.go_top(); !area.eof(); area.skip()) {
    if (++visited % kProgressEvery == 0) progress.report(visited, total);
    if (condition && !condition->evaluate_condition()) continue;
    if (formatted_rows)
      formatted_rows->put(out, t);
    else
      row.put(out, t);
    if (out.size() >= kChunkBytes) flush();
  }
  if (formatted_rows) out += formatted_rows->tail();
  flush();
  progress.report(visited, total);
  progress.finish();
  if (!written()) return db_fail("cannot write standard output");
  // An index walk that did not meet every record once: the index missed changes.
  if (options.index && visited != t.record_count())
    return db_fail(index_order(area)->path() + ": the index is out of date: it holds " +
                   std::to_string(visited) + " entries for " + std::to_string(t.record_count()) +
                   " records; build the index again");
  return 0;
}

}  // namespace qv
