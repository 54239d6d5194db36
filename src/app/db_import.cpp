// db_import.cpp: quorvel-db import FILE [--fields TEXT | --like TABLE] [--codepage N]
// [--delimiter C] [--append [--index INDEX.NTX]...] < data.csv — a table from CSV with a
// header row (csv_reader.h; values separated by --delimiter, a comma unless given).
//
// Every value is converted against the structure (given with --fields, the fields of TABLE
// with --like, the table's with --append, else worked out from the values: import_fields.h);
// a value that does not fit, a character that the code page cannot hold or a malformed row
// is an error naming its line and column. The CSV is read a block at a time.
//
//   | Import                    | Passes over the CSV                                       |
//   |---------------------------|-----------------------------------------------------------|
//   | new, --fields or --like   | one: each value converted once, into the new table        |
//   | new, fields worked out    | two: every value seen (the fields' widths), then written  |
//   | --append, no memo fields  | one: each row converted once into its record, kept in an  |
//   |                           | unnamed temporary file; the records appended after the    |
//   |                           | last row is checked                                       |
//   | --append with memo fields | two: every value checked, then converted again as the     |
//   |                           | rows are written (memo texts go out only with them)       |
//
// So with --append nothing is appended before every row has been checked. Standard input
// that is not a regular file is copied to a temporary file first where it is read twice.
// Invariants:
//  1. A new table is written in a work folder of its own beside FILE (import_workshop.h)
//     and renamed into place (memo file first, the table last) only when it is whole and on
//     disk; on any error the folder and everything in it is removed. An existing FILE is
//     never replaced. Every import first removes the work folders in FILE's directory that
//     no live import holds (those of imports that were killed).
//  2. The rows go in through one append batch (append_batch.h): whole records written a
//     block at a time with the header's count after each block. --append opens FILE shared
//     and holds its append lock for the batch; a busy append lock is tried again for a few
//     seconds. With an --index the keys of each block go into every index of the work area
//     with one commit per index before the block is written (append_batch.h).
//  3. Columns are matched with fields by name; a heading that is no field name is made
//     into one (field_names_of_headings), with a line on standard error saying which. A
//     column named DELETED (when no field has that name) carries the deletion mark: "*"
//     deleted, empty live, as dump writes it.
//  4. Text is converted from UTF-8 to the table's code page (--codepage, default 437, the
//     driver byte set to match; with --append the page the table is read in, table_code_page.h;
//     with --like, unless --codepage is given, the page TABLE is read in and its driver byte).
//  5. SIGINT, SIGTERM and SIGHUP stop the import between two rows, by the same way out as
//     an error.
//  6. All or nothing: a new table is not kept; with --append, a failure in the writing pass (a
//     signal, a row that the table or an index cannot take, a write refused) takes every
//     row added back out (AppendBatch::withdraw: the indexes' entries, the records, the
//     memo blocks), and the message says "no rows added", or what could not be taken back.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "append_batch.h"
#include "code_page.h"
#include "code_page_text.h"
#include "csv_reader.h"
#include "db_commands.h"
#include "fault.h"
#include "import_fields.h"
#include "import_workshop.h"
#include "index_set.h"
#include "progress_line.h"
#include "table_code_page.h"
#include "table_files.h"
#include "os_path.h"
#include "os_replace.h"
#include "work_areas.h"

namespace qv {
namespace {

constexpr auto kAppendPatience = std::chrono::seconds(5);
constexpr std::size_t kInputBuffer = 1 << 20;  // the CSV is read a block of this size at a time

volatile std::sig_atomic_t g_signal = 0;
extern "C" void note_signal(int signal) { g_signal = signal; }

// The signals that end a program at a terminal, noted while the guard lives.
class SignalGuard {
 public:
  SignalGuard() {
    for (int s : kSignals) before_[index(s)] = std::signal(s, note_signal);
  }
  ~SignalGuard() {
    for (int s : kSignals) std::signal(s, before_[index(s)]);
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  static std::size_t index(int s) { return s == SIGINT ? 0 : s == SIGTERM ? 1 : 2; }
  void (*before_[3])(int) = {};
};

void stop_if_signalled(const char* what) {
  if (g_signal != 0) throw Fault("ended by signal " + std::to_string(g_signal) + "; " + what);
}

struct ImportOptions {
  std::string file;
  std::optional<std::string> fields;
  std::optional<std::string> like;
  std::optional<int> code_page;
  char delimiter = ',';
  bool append = false;
  std::vector<std::string> indexes;
};

// The number a --codepage text of at most five digits gives, or nothing for another text.
std::optional<int> code_page_number(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoi(text);
}

// The byte a --delimiter text names: one byte of usable_delimiter, or "tab" or "\t" for a tab.
std::optional<char> delimiter_of(const std::string& text) {
  if (text == "tab" || text == "\\t") return '\t';
  if (text.size() == 1 && usable_delimiter(text[0])) return text[0];
  return std::nullopt;
}

// The structure of the import and where each CSV column goes.
struct Plan {
  std::vector<FieldInfo> fields;
  std::vector<int> field_of_column;  // the field's index, or -1 for the DELETED column
  std::uint64_t rows = 0;
};

// The value's bytes in the code page: `utf8` itself when the code page holds it as it is
// (ASCII), else its conversion, in `converted`.
const std::string& in_code_page(const CodePage& cp, const std::string& utf8, std::string& converted,
                                std::uint64_t line, std::size_t column) {
  if (cp.unchanged_in_utf8(utf8)) return utf8;
  std::size_t bad = 0;
  auto bytes = cp.from_utf8(utf8, &bad);
  if (!bytes) throw Fault(csv_place(line, column) + ": " + unconvertible(utf8, bad, cp.number()));
  converted = std::move(*bytes);
  return converted;
}

// The value of `bytes` (in the table's code page) for `field` into `value`; a Fault naming
// the place, the field and what is wrong when it cannot be stored as given.
void field_value(const FieldInfo& field, const std::string& bytes, std::uint64_t line,
                 std::size_t column, Value& value, std::string* field_bytes = nullptr) {
  if (const std::string problem = import_value(field, bytes, value, field_bytes); !problem.empty())
    throw Fault(csv_place(line, column) + " (" + field.name + "): " + problem);
}

void map_headings(const std::vector<std::string>& headings, Plan& plan, bool infer) {
  std::vector<std::string> renamed;
  const std::vector<std::string> names = field_names_of_headings(headings, renamed);
  for (const std::string& line : renamed) db_note(line);
  for (std::size_t i = 0; i < headings.size(); ++i) {
    const std::string& name = names[i];
    int field = -1;
    for (std::size_t f = 0; f < plan.fields.size(); ++f)
      if (equal_ignoring_case(plan.fields[f].name, name)) field = static_cast<int>(f);
    if (field < 0 && name == "DELETED") {
      plan.field_of_column.push_back(-1);
      continue;
    }
    if (field < 0 && !infer) throw Fault(csv_place(1, i + 1) + ": the table has no field " + name);
    if (field < 0) {
      plan.fields.push_back(FieldInfo{name, 'C', 1, 0, 0});
      field = static_cast<int>(plan.fields.size()) - 1;
    }
    plan.field_of_column.push_back(field);
  }
}

// The header row, its columns matched with the fields (or the fields named, when `infer`).
Plan read_headings(CsvReader& reader, std::vector<FieldInfo> fields, bool infer) {
  std::vector<std::string> row;
  if (!reader.next(row)) throw Fault("line 1: no header row");
  Plan plan;
  plan.fields = std::move(fields);
  map_headings(row, plan, infer);
  return plan;
}

void check_width(const std::vector<std::string>& row, std::uint64_t line, const Plan& plan) {
  if (row.size() != plan.field_of_column.size())
    throw Fault("line " + std::to_string(line) + ": " + std::to_string(row.size()) +
                " values, the header has " + std::to_string(plan.field_of_column.size()));
}

// The DELETED column's value (in the code page): true for "*", false for empty.
bool deletion_mark(const std::string& bytes, const std::string& utf8, std::uint64_t line,
                   std::size_t column) {
  if (bytes != "*" && !bytes.empty())
    throw Fault(csv_place(line, column) + " (DELETED): \"" + utf8 + "\" is neither * nor empty");
  return !bytes.empty();
}

// The one conversion of a row: every value from UTF-8 into the code page and into its
// field's value, put into `record` (a blank record of `table`) by `set`; the fields of types
// C, N, D and L as the bytes the check of their values made, copied in place. A Fault names
// the line and the column.
template <class Set>
void convert_row(const std::vector<std::string>& row, std::uint64_t line, const CodePage& cp,
                 const Plan& plan, const DbfTable& table, std::string& record, Value& value,
                 Set&& set) {
  check_width(row, line, plan);
  std::string converted, field_bytes;
  for (std::size_t c = 0; c < row.size(); ++c) {
    const std::string& bytes = in_code_page(cp, row[c], converted, line, c + 1);
    const int f = plan.field_of_column[c];
    if (f < 0) {
      if (deletion_mark(bytes, row[c], line, c + 1)) record[0] = '*';
      continue;
    }
    const FieldInfo& field = plan.fields[static_cast<std::size_t>(f)];
    const FieldInfo& stored = table.fields()[static_cast<std::size_t>(f)];
    const bool as_bytes = stored.type == field.type &&
                          std::string_view("CNDL").find(stored.type) != std::string_view::npos;
    field_value(field, bytes, line, c + 1, value, as_bytes ? &field_bytes : nullptr);
    if (as_bytes) {
      if (field_bytes.size() > static_cast<std::size_t>(stored.width))
        throw Fault(table.path() + ": internal: a value wider than its field");
      record.replace(static_cast<std::size_t>(stored.offset), field_bytes.size(), field_bytes);
      continue;
    }
    try {
      if (!value.is_undefined()) set(record, f, value);
    } catch (const Fault& fault) {
      throw Fault(fault.kind(), csv_place(line, c + 1) + ": " + fault.message());
    }
  }
}

// A pass that only looks: every value checked (or seen, to work the fields out), nothing
// kept. Reads the whole input.
Plan check_rows(std::FILE* in, char delimiter, const CodePage& cp, std::vector<FieldInfo> fields,
                bool infer, ProgressLine& progress) {
  CsvReader reader(in, delimiter);
  Plan plan = read_headings(reader, std::move(fields), infer);
  std::vector<std::string> row;
  std::vector<FieldGuess> guesses(plan.fields.size());
  Value value;
  std::string converted;
  while (reader.next(row)) {
    stop_if_signalled("nothing was written");
    check_width(row, reader.line(), plan);
    for (std::size_t c = 0; c < row.size(); ++c) {
      const std::string& bytes = in_code_page(cp, row[c], converted, reader.line(), c + 1);
      const int f = plan.field_of_column[c];
      if (f < 0) {
        deletion_mark(bytes, row[c], reader.line(), c + 1);
        continue;
      }
      const FieldInfo& field = plan.fields[static_cast<std::size_t>(f)];
      if (infer) {
        guesses[static_cast<std::size_t>(f)].see(bytes);
      } else {
        field_value(field, bytes, reader.line(), c + 1, value);
      }
    }
    if (++plan.rows % kProgressEvery == 0) progress.report(plan.rows, 0);
  }
  if (infer)
    for (std::size_t f = 0; f < plan.fields.size(); ++f)
      plan.fields[f] = guesses[f].field(plan.fields[f].name);
  return plan;
}

// Takes the append lock for the batch, trying a busy one again for a while.
void lock_patiently(AppendBatch& batch) {
  const auto give_up = std::chrono::steady_clock::now() + kAppendPatience;
  while (!batch.try_lock()) {
    if (std::chrono::steady_clock::now() > give_up)
      throw Fault(batch.table().path() + ": another program holds the append lock; no rows added");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void add_record(AppendBatch& batch, const std::string& record, std::uint64_t line) {
  try {
    batch.add(record);
  } catch (const Fault& fault) {
    throw Fault(fault.kind(), "line " + std::to_string(line) + ": " + fault.message());
  }
}

// The rows after the headings, each converted once, into the batch; a Fault names the line
// it stopped at. `total`: the rows a pass before counted (0: not known). Returns the rows.
std::uint64_t add_rows(CsvReader& reader, const CodePage& cp, const Plan& plan, AppendBatch& batch,
                       ProgressLine& progress, std::uint64_t total) {
  std::vector<std::string> row;
  Value value;
  std::string record;
  const auto set = [&](std::string& r, int f, const Value& v) { batch.set(r, f, v); };
  std::uint64_t rows = 0;
  while (reader.next(row)) {
    stop_if_signalled("the import stopped");
    batch.blank(record);
    convert_row(row, reader.line(), cp, plan, batch.table(), record, value, set);
    add_record(batch, record, reader.line());
    if (++rows % kProgressEvery == 0) progress.report(rows, total);
  }
  return rows;
}

// An unnamed temporary file (outside any table's folder) of the records an append checked,
// made whole, to be appended after the check without converting a value again.
class RecordSpool {
 public:
  RecordSpool() : file_(std::tmpfile()) {
    if (!file_) throw Fault("cannot make a temporary file for the rows checked");
    std::setvbuf(file_, nullptr, _IOFBF, kBuffer);
  }
  ~RecordSpool() { std::fclose(file_); }
  RecordSpool(const RecordSpool&) = delete;
  RecordSpool& operator=(const RecordSpool&) = delete;

  // The record of the row that began on CSV line `line`.
  void put(const std::string& record, std::uint64_t line) {
    if (std::fwrite(&line, sizeof line, 1, file_) != 1 ||
        std::fwrite(record.data(), 1, record.size(), file_) != record.size())
      throw Fault("cannot write the temporary file of the rows checked");
  }
  void rewind() {
    if (std::fflush(file_) != 0) throw Fault("cannot write the temporary file of the rows checked");
    std::rewind(file_);
  }
  // The next record (of record.size() bytes) and its line; false after the last.
  bool get(std::string& record, std::uint64_t& line) {
    if (std::fread(&line, sizeof line, 1, file_) == 1 &&
        std::fread(record.data(), 1, record.size(), file_) == record.size())
      return true;
    if (!std::feof(file_) || std::ferror(file_))
      throw Fault("cannot read the temporary file of the rows checked");
    return false;
  }

 private:
  static constexpr std::size_t kBuffer = 1 << 20;
  std::FILE* file_;
};

// The check of an append into a table without memo fields: every row converted once into
// its record, kept in the spool; nothing written to the table. Returns the rows.
std::uint64_t spool_rows(CsvReader& reader, const CodePage& cp, const Plan& plan,
                         const DbfTable& table, RecordSpool& spool, ProgressLine& progress) {
  std::vector<std::string> row;
  Value value;
  std::string record;
  const auto set = [&](std::string& r, int f, const Value& v) { set_record_field(table, r, f, v); };
  std::uint64_t rows = 0;
  // Blanks, and zeros in the binary fields (I Y B T) of a Visual FoxPro table.
  const std::string blank = table.header().blank_record();
  while (reader.next(row)) {
    stop_if_signalled("nothing was written");
    record = blank;
    convert_row(row, reader.line(), cp, plan, table, record, value, set);
    spool.put(record, reader.line());
    if (++rows % kProgressEvery == 0) progress.report(rows, 0);
  }
  return rows;
}

// The spooled records into the batch, in their order.
void add_spooled(RecordSpool& spool, AppendBatch& batch, ProgressLine& progress,
                 std::uint64_t total) {
  spool.rewind();
  std::string record(batch.table().header().record_length, ' ');
  std::uint64_t rows = 0, line = 0;
  while (spool.get(record, line)) {
    stop_if_signalled("the import stopped");
    add_record(batch, record, line);
    if (++rows % kProgressEvery == 0) progress.report(rows, total);
  }
}

// What an import that failed with `why` left: the batch taken back (withdraw), or what it
// could not take back.
std::string withdrawn(AppendBatch& batch, const std::string& why) {
  const std::string& path = batch.table().path();
  try {
    if (batch.withdraw()) return why + "; no rows added (" + path + " is as it was)";
    return why + "; no rows added (" + batch.table().memo_path() +
           " keeps their memos' blocks, unused: another station wrote a memo after them)";
  } catch (const Fault& undo) {
    return why + "; the rows added could not be taken out again (" + undo.message() +
           "): some may stay in " + path + "; check it and build its indexes again";
  }
}

// The writing pass: `feed` adds the rows to the current area's table, in one batch under
// the append lock. Any failure (a signal, a row the table or an index cannot take, a write
// refused) ends it; with `take_back` the batch is taken back out of the table
// (append_batch.h) and the Fault says so.
void write_rows(WorkAreas& areas, bool take_back, const std::function<void(AppendBatch&)>& feed) {
  AppendBatch batch(areas.current().table());
  lock_patiently(batch);
  try {
    feed(batch);
    batch.finish();
  } catch (const std::exception& e) {
    if (!take_back) throw;
    throw Fault(withdrawn(batch, e.what()));
  }
}

// A CSV reader over `in` from its start, the headings read past.
CsvReader reread(std::FILE* in, char delimiter) {
  std::rewind(in);
  CsvReader reader(in, delimiter);
  std::vector<std::string> row;
  reader.next(row);
  return reader;
}

// Standard input as a file that can be read twice.
std::FILE* rereadable_input() {
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) &&
      ::lseek(STDIN_FILENO, 0, SEEK_CUR) == 0)
    return stdin;
  std::FILE* copy = std::tmpfile();
  if (!copy) throw Fault("cannot make a temporary file for standard input");
  std::setvbuf(copy, nullptr, _IOFBF, kInputBuffer);
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
    if (std::fwrite(buffer, 1, n, copy) != n) throw Fault("cannot copy standard input");
  if (std::ferror(stdin)) throw Fault("cannot read standard input");
  std::rewind(copy);
  return copy;
}

std::string structure_text(const std::vector<FieldInfo>& fields) {
  std::string t;
  for (const FieldInfo& f : fields) t += (t.empty() ? "" : ", ") + f.name + " " + type_text(f);
  return t;
}

// What a new table is made of: its fields as given (none: worked out from the values), its
// code page and driver byte, and the rules its fields are held to.
struct NewTable {
  std::vector<FieldInfo> fields;
  int code_page = 437;
  std::uint8_t driver = 0;
  FieldRules rules = FieldRules::New;
};

// The fields and code page of the table `like`, for a table that is to be like it; the
// code page given, when one is.
NewTable like_table(const std::string& like, std::optional<int> code_page) {
  const std::string path = resolve_path(table_file_name(like));
  const auto t = DbfTable::open(path, OpenMode::Shared);
  if (!t) throw Fault(path + ": in use by another program");
  NewTable n{t->fields(), code_page.value_or(table_code_page(*t)), t->header().language,
             FieldRules::AsRead};
  if (code_page || code_page_of_driver(n.driver) != n.code_page) {
    n.driver = driver_of_code_page(n.code_page);
    if (n.driver == 0)
      throw Fault(path + " is read in code page " + std::to_string(n.code_page) +
                  ", which no driver byte names; give --codepage");
  }
  return n;
}

int import_new(const ImportOptions& o, const std::string& path) {
  if (file_exists(path)) return db_fail(path + " exists; --append adds the rows to it");
  NewTable made;
  if (o.like) {
    made = like_table(*o.like, o.code_page);
  } else {
    made.code_page = o.code_page.value_or(437);
    made.driver = driver_of_code_page(made.code_page);
    try {
      if (o.fields) make_dbf_header(made.fields = parse_field_list(*o.fields), path);
    } catch (const Fault& f) { return db_fail(std::string("--fields: ") + f.message(), 2); }
  }
  const CodePage cp(made.code_page);
  ProgressLine progress("import " + path);
  // Fields worked out from the values need every value seen first: a pass that only looks,
  // then the writing pass. Otherwise one pass, each value converted once into the new table
  // (which the work folder takes away on any error).
  const bool infer = !o.fields && !o.like;
  std::FILE* in = infer ? rereadable_input() : stdin;
  std::optional<CsvReader> reader;
  Plan plan;
  if (infer) {
    plan = check_rows(in, o.delimiter, cp, made.fields, true, progress);
    reader.emplace(reread(in, o.delimiter));
  } else {
    reader.emplace(in, o.delimiter);
    plan = read_headings(*reader, made.fields, false);
  }
  if (plan.fields.empty()) return db_fail("line 1: no column names a field");
  const std::string memo = memo_path_for(path);
  const DbfHeader header = make_dbf_header(plan.fields, path, made.rules);
  if (header.has_memo_fields() && file_exists(memo))
    return db_fail(memo + " exists without its table; move it away first");

  ImportWorkshop shop(path);
  const std::string temp = shop.path() + "/" + file_name_of(path);
  const std::string temp_memo = DbfTable::create(temp, plan.fields, made.driver, made.rules);
  {
    WorkAreas areas;
    if (!areas.use(temp, OpenMode::Exclusive)) return db_fail(temp + ": in use by another program");
    areas.current().table().skip_append_syncs();  // synced whole before it is put in place
    write_rows(areas, false, [&](AppendBatch& batch) {
      plan.rows = add_rows(*reader, cp, plan, batch, progress, plan.rows);
      progress.report(plan.rows, plan.rows);
    });
    areas.close_all();
  }
  progress.finish();
  if (file_exists(path) || (!temp_memo.empty() && file_exists(memo)))
    return db_fail(path + " appeared while importing; the import is not kept");
  if (!temp_memo.empty()) durable_replace(temp_memo, memo);
  try {
    durable_replace(temp, path);  // the table last: with it the import is done
  } catch (...) {
    if (!temp_memo.empty()) remove_file(memo);  // put there just now, without its table
    throw;
  }
  std::printf("%s: %llu records, fields %s\n", path.c_str(),
              static_cast<unsigned long long>(plan.rows), structure_text(plan.fields).c_str());
  return 0;
}

int import_append(const ImportOptions& o, const std::string& path) {
  sweep_import_folders(directory_of(path));
  WorkAreas areas;
  if (!areas.use(path, OpenMode::Shared)) return db_fail(path + ": in use by another program");
  DbfTable& table = areas.current().table();
  const int cp_number = table_code_page(table);
  if (o.code_page && *o.code_page != cp_number)
    return db_fail(path + " is in code page " + std::to_string(cp_number) + ", not " +
                   std::to_string(*o.code_page));
  const CodePage cp(cp_number);
  open_indexes(areas.current(), o.indexes);
  ProgressLine progress("import " + path);
  // Nothing is appended before every row has been checked. Without memo fields the check
  // converts each row once into its record, kept aside until the batch appends it; memo
  // texts go to the memo file only as their records are written, so with memo fields the
  // writing pass converts the rows again.
  Plan plan;
  if (table.header().has_memo_fields()) {
    std::FILE* in = rereadable_input();
    plan = check_rows(in, o.delimiter, cp, table.fields(), false, progress);
    CsvReader reader = reread(in, o.delimiter);
    write_rows(areas, true,
               [&](AppendBatch& batch) { add_rows(reader, cp, plan, batch, progress, plan.rows); });
  } else {
    CsvReader reader(stdin, o.delimiter);
    plan = read_headings(reader, table.fields(), false);
    RecordSpool spool;
    plan.rows = spool_rows(reader, cp, plan, table, spool, progress);
    write_rows(areas, true,
               [&](AppendBatch& batch) { add_spooled(spool, batch, progress, plan.rows); });
  }
  progress.report(plan.rows, plan.rows);
  progress.finish();
  std::printf("%s: %llu records added\n", path.c_str(), static_cast<unsigned long long>(plan.rows));
  return 0;
}

}  // namespace

int db_import(const ParsedLine& line) {
  const std::optional<std::string> code_page = line.value("--codepage");
  const std::optional<std::string> delimiter = line.value("--delimiter");
  const ImportOptions o{line.arguments()[0],
                        line.value("--fields"),
                        line.value("--like"),
                        code_page ? code_page_number(*code_page) : std::nullopt,
                        delimiter ? delimiter_of(*delimiter).value_or('\0') : ',',
                        line.has("--append"),
                        line.values("--index")};
  if (!o.indexes.empty() && !o.append) return db_fail("--index goes with --append", 2);
  if ((o.fields || o.like) && o.append)
    return db_fail(std::string("--append takes the table's own fields; drop ") +
                       (o.fields ? "--fields" : "--like"),
                   2);
  if (o.fields && o.like) return db_fail("--fields or --like, not both", 2);
  if (o.delimiter == '\0')
    return db_fail("--delimiter: one character (such as ; or |) or tab; not a quote or a line end",
                   2);
  if (code_page && (!o.code_page || driver_of_code_page(*o.code_page) == 0))
    return db_fail("--codepage: one of " + code_pages_with_drivers(), 2);
  const std::string path = resolve_path(table_file_name(o.file));
  SignalGuard signals;
  std::setvbuf(stdin, nullptr, _IOFBF, kInputBuffer);
  const int status = o.append ? import_append(o, path) : import_new(o, path);
  return status == 0 && std::fflush(stdout) != 0 ? db_fail("cannot write standard output") : status;
}

}  // namespace qv
