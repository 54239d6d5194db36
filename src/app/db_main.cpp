// db_main.cpp: quorvel-db, the command-line companion on the same table engine.
//
// The subcommands are rows of one table; a new subcommand is a new row. `--help` (also
// after a command's name) prints the usage on standard output and exits 0, `--version` the
// version; an unknown command or option is reported on standard error with exit status 2,
// and so is a wrong line after a command's name: what is wrong (command_line.h), then the
// command's usage line.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "db_commands.h"
#include "escaped_text.h"
#include "fault.h"

namespace qv {
namespace {

// What each subcommand takes (command_line.h), beside the usage that shows it.
constexpr std::string_view kFile[] = {"FILE"};
constexpr std::string_view kFileIndex[] = {"FILE", "INDEX.NTX"};
constexpr std::string_view kFileKeyOut[] = {"FILE", "KEYEXPR", "OUT.NTX"};
constexpr std::string_view kDir[] = {"DIR"};
constexpr OptionSyntax kDumpOptions[] = {
    {"--index", Takes::Value},  {"--for", Takes::Value},         {"--raw", Takes::Nothing},
    {"--trim", Takes::Nothing}, {"--iso-dates", Takes::Nothing}, {"--format", Takes::Value},
    {"--table", Takes::Value}};
constexpr OptionSyntax kPackOptions[] = {{"--index", Takes::Values}};
constexpr OptionSyntax kImportOptions[] = {
    {"--fields", Takes::Value},    {"--like", Takes::Value},     {"--codepage", Takes::Value},
    {"--delimiter", Takes::Value}, {"--append", Takes::Nothing}, {"--index", Takes::Values}};
constexpr OptionSyntax kSeekOptions[] = {{"--index", Takes::Value}, {"--fields", Takes::Nothing}};
constexpr OptionSyntax kEditOptions[] = {{"--index", Takes::Values}, {"--wait", Takes::Value}};

const DbCommand kCommands[] = {
    {"info", "FILE", "header, code page byte and fields of a table", {kFile, 1, {}}, db_info},
    {"dump",
     "FILE [--index INDEX.NTX] [--for EXPR] [--raw] [--trim] [--iso-dates] [--format "
     "csv|jsonl|sql] [--table NAME]",
     "the records as CSV, JSON lines or SQL on standard output (in index order; only where "
     "EXPR is true)",
     {kFile, 1, kDumpOptions},
     db_dump},
    {"index",
     "FILE KEYEXPR OUT.NTX",
     "build an index of KEYEXPR over every record",
     {kFileKeyOut, 3, {}},
     db_index},
    {"check",
     "FILE [INDEX.NTX]",
     "check the table, and the index against it",
     {kFileIndex, 1, {}},
     db_check},
    {"pack",
     "FILE [--index INDEX.NTX ...]",
     "remove deleted records, compact the memo file, build the indexes given again",
     {kFile, 1, kPackOptions},
     db_pack},
    {"import",
     "FILE [--fields TEXT | --like TABLE] [--codepage N] [--delimiter C] [--append [--index "
     "INDEX.NTX]...] < CSV",
     "a new table from CSV with a header row (fields given, like TABLE's or worked out), or "
     "the rows added to FILE",
     {kFile, 1, kImportOptions},
     db_import},
    {"seek",
     "FILE --index INDEX.NTX [--fields] < KEYS",
     "for each key read, one a line: the record of its first entry (--fields: the record as "
     "CSV), or none",
     {kFile, 1, kSeekOptions},
     db_seek},
    {"edit",
     "FILE [--index INDEX.NTX ...] [--wait SECONDS]",
     "changes read from standard input (set, append, delete, recall), under record locks",
     {kFile, 1, kEditOptions},
     db_edit},
    {"demo", "DIR", "write the sample tables into DIR", {kDir, 1, {}}, db_demo},
};

void print_usage(std::FILE* out) {
  std::fputs(
      "usage: quorvel-db COMMAND ARGS\n"
      "       quorvel-db --help | --version | COMMAND --help\n"
      "Commands (see quorvel-db(1)):\n",
      out);
  for (const DbCommand& c : kCommands)
    std::fprintf(out, "  %s %s\n      %s\n", c.name, c.usage, c.summary);
  std::fputs("Exit status: 0 done, 1 a file or data problem, 2 a wrong command line.\n", out);
}

int usage_error(const std::string& message) {
  std::fprintf(stderr, "quorvel-db: %s\n", message.c_str());
  std::fputs("Try 'quorvel-db --help'.\n", stderr);
  return 2;
}

bool asks_help(std::string_view a) { return a == "--help" || a == "-h"; }

void print_command_usage(std::FILE* out, const DbCommand& c) {
  std::fprintf(out, "usage: quorvel-db %s %s\n", c.name, c.usage);
}

// The command's words parsed and handed to it; a wrong line is named.
int run(const DbCommand& c, const std::vector<std::string>& words) {
  auto parsed = parse_command_line(c.syntax, words);
  if (const std::string* wrong = std::get_if<std::string>(&parsed))
    return db_wrong_line(c.name, *wrong);
  return c.run(std::get<ParsedLine>(parsed));
}

}  // namespace

int db_wrong_line(std::string_view command, const std::string& message) {
  // The message may quote a word of the command line: nothing in it acts on the terminal.
  std::fprintf(stderr, "quorvel-db %.*s: %s\n", static_cast<int>(command.size()), command.data(),
               escaped_controls(message).c_str());
  for (const DbCommand& c : kCommands)
    if (command == c.name) print_command_usage(stderr, c);
  return 2;
}

int db_fail(const std::string& message, int status) {
  db_note(message);
  return status;
}

void db_note(const std::string& message) {
  // A message may quote a file name or bytes: nothing in it acts on the terminal.
  std::fprintf(stderr, "quorvel-db: %s\n", escaped_controls(message).c_str());
}

}  // namespace qv

int main(int argc, char** argv) {
  if (argc < 2) return qv::usage_error("no command given");
  const std::string_view first = argv[1];
  if (qv::asks_help(first)) {
    qv::print_usage(stdout);
    return 0;
  }
  if (first == "--version") {
    std::printf("quorvel-db %s\n", QUORVEL_VERSION);
    return 0;
  }
  if (first.starts_with("-")) return qv::usage_error("unknown option " + std::string(first));
  for (const qv::DbCommand& c : qv::kCommands) {
    if (first != c.name) continue;
    if (argc == 3 && qv::asks_help(argv[2])) {
      qv::print_command_usage(stdout, c);
      std::printf("  %s\n", c.summary);
      return 0;
    }
    try {
      return qv::run(c, std::vector<std::string>(argv + 2, argv + argc));
    } catch (const qv::Fault& f) {
      return qv::db_fail(f.message());
    } catch (const std::exception& e) { return qv::db_fail(e.what()); }
  }
  return qv::usage_error("unknown command " + std::string(first));
}
