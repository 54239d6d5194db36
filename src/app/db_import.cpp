// db_import.cpp: quorvel-db import FILE [--fields TEXT | --like TABLE] [--codepage N]
// [--delimiter C] [--append [--index INDEX.NTX]...] < data.csv — a table from CSV with a
// header row (csv_reader.h; values separated by --delimiter, a comma unless given).
//
// The CSV is read twice: first every value is checked against the structure (given with
// --fields, the fields of TABLE with --like, the table's with --append, else worked out from
// the values: import_fields.h),
// then the rows are written. So a value that does not fit, a character that the code page
// cannot hold or a malformed row is an error naming its line and column before anything is
// written. Standard input that is not a regular file is copied to a temporary file first.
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
//  6. All or nothing: a new table is not kept; with --append, a failure in pass two (a
//     signal, a row that the table or an index cannot take, a write refused) takes every
//     row added back out (AppendBatch::withdraw: the indexes' entries, the records, the
//     memo blocks), and the message says "no rows added", or what could not be taken back.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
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

std::string in_code_page(const CodePage& cp, const std::string& utf8, std::uint64_t line,
                         std::size_t column) {
  std::size_t bad = 0;
  auto bytes = cp.from_utf8(utf8, &bad);
  if (!bytes) throw Fault(csv_place(line, column) + ": " + unconvertible(utf8, bad, cp.number()));
  return std::move(*bytes);
}

// The value of `bytes` (in the table's code page) for `field` into `value`; a Fault naming
// the place, the field and what is wrong when it cannot be stored as given.
void field_value(const FieldInfo& field, const std::string& bytes, std::uint64_t line,
                 std::size_t column, Value& value) {
  if (const std::string problem = import_value(field, bytes, value); !problem.empty())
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

// Pass one: the headings, every value checked (or seen, to work the fields out).
Plan check_rows(std::FILE* in, char delimiter, const CodePage& cp, std::vector<FieldInfo> fields,
                bool infer, ProgressLine& progress) {
  CsvReader reader(in, delimiter);
  std::vector<std::string> row;
  if (!reader.next(row)) throw Fault("line 1: no header row");
  Plan plan;
  plan.fields = std::move(fields);
  map_headings(row, plan, infer);
  std::vector<FieldGuess> guesses(plan.fields.size());
  Value value;
  while (reader.next(row)) {
    stop_if_signalled("nothing was written");
    if (row.size() != plan.field_of_column.size())
      throw Fault("line " + std::to_string(reader.line()) + ": " + std::to_string(row.size()) +
                  " values, the header has " + std::to_string(plan.field_of_column.size()));
    for (std::size_t c = 0; c < row.size(); ++c) {
      const std::string bytes = in_code_page(cp, row[c], reader.line(), c + 1);
      const int f = plan.field_of_column[c];
      if (f < 0) {
        if (bytes != "*" && !bytes.empty())
          throw Fault(csv_place(reader.line(), c + 1) + " (DELETED): \"" + row[c] +
                      "\" is neither * nor empty");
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

// The rows of pass two into the batch; a Fault names the line it stopped at.
void add_rows(CsvReader& reader, const CodePage& cp, const Plan& plan, AppendBatch& batch,
              ProgressLine& progress) {
  std::vector<std::string> row;
  Value value;
  std::string record;
  while (reader.next(row)) {
    stop_if_signalled("the import stopped");
    batch.blank(record);
    for (std::size_t c = 0; c < row.size() && c < plan.field_of_column.size(); ++c) {
      const std::string bytes = in_code_page(cp, row[c], reader.line(), c + 1);
      const int f = plan.field_of_column[c];
      if (f < 0) {
        if (bytes == "*") record[0] = '*';
        continue;
      }
      field_value(plan.fields[static_cast<std::size_t>(f)], bytes, reader.line(), c + 1, value);
      try {
        if (!value.is_undefined()) batch.set(record, f, value);
      } catch (const Fault& fault) {
        throw Fault(fault.kind(), csv_place(reader.line(), c + 1) + ": " + fault.message());
      }
    }
    try {
      batch.add(record);
    } catch (const Fault& fault) {
      throw Fault(fault.kind(), "line " + std::to_string(reader.line()) + ": " + fault.message());
    }
    if (batch.added() % kProgressEvery == 0) progress.report(batch.added(), plan.rows);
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

// Pass two: every row appended to the current area's table, in one batch under the append
// lock. Any failure (a signal, a row the table or an index cannot take, a write refused)
// ends it; with `take_back` the batch is taken back out of the table (append_batch.h) and
// the Fault says so.
void write_rows(std::FILE* in, char delimiter, const CodePage& cp, const Plan& plan,
                WorkAreas& areas, ProgressLine& progress, bool take_back) {
  std::rewind(in);
  CsvReader reader(in, delimiter);
  std::vector<std::string> row;
  reader.next(row);  // the headings
  AppendBatch batch(areas.current().table());
  lock_patiently(batch);
  try {
    add_rows(reader, cp, plan, batch, progress);
    batch.finish();
  } catch (const std::exception& e) {
    if (!take_back) throw;
    throw Fault(withdrawn(batch, e.what()));
  }
  progress.report(batch.added(), plan.rows);
}

// Standard input as a file that can be read twice.
std::FILE* rereadable_input() {
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) &&
      ::lseek(STDIN_FILENO, 0, SEEK_CUR) == 0)
    return stdin;
  std::FILE* copy = std::tmpfile();
  if (!copy) throw Fault("cannot make a temporary file for standard input");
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

int import_new(const ImportOptions& o, const std::string& path, std::FILE* in) {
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
  const Plan plan = check_rows(in, o.delimiter, cp, made.fields, !o.fields && !o.like, progress);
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
    write_rows(in, o.delimiter, cp, plan, areas, progress, false);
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

int import_append(const ImportOptions& o, const std::string& path, std::FILE* in) {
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
  const Plan plan = check_rows(in, o.delimiter, cp, table.fields(), false, progress);
  write_rows(in, o.delimiter, cp, plan, areas, progress, true);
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
  std::FILE* in = rereadable_input();
  const int status = o.append ? import_append(o, path, in) : import_new(o, path, in);
  return status == 0 && std::fflush(stdout) != 0 ? db_fail("cannot write standard output") : status;
}

}  // namespace qv
