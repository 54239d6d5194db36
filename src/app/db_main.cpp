// db_main.cpp: quorvel-db, the command-line companion on the same table engine.
//
// The subcommands are rows of one table; a new subcommand is a new row. `--help` (also
// after a command's name) prints the usage on standard output and exits 0, `--version` the
// version; an unknown command or option is reported on standard error with exit status 2.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "db_commands.h"
#include "escaped_text.h"
#include "fault.h"

namespace qv {
namespace {

const DbCommand kCommands[] = {
    {"info", "FILE", "header, code page byte and fields of a table", db_info},
    {"dump", "FILE [--index INDEX.NTX] [--for EXPR] [--raw]",
     "the records as CSV on standard output (in index order; only where EXPR is true)", db_dump},
    {"index", "FILE KEYEXPR OUT.NTX", "build an index of KEYEXPR over every record", db_index},
    {"check", "FILE [INDEX.NTX]", "check the table, and the index against it", db_check},
    {"pack", "FILE [--index INDEX.NTX ...]",
     "remove deleted records, compact the memo file, build the indexes given again", db_pack},
    {"import", "FILE [--fields TEXT] [--codepage N] [--append [--index INDEX.NTX]...] < CSV",
     "a new table from CSV with a header row, or the rows added to FILE", db_import},
    {"edit", "FILE [--index INDEX.NTX ...] [--wait SECONDS]",
     "changes read from standard input (set, append, delete, recall), under record locks", db_edit},
    {"demo", "DIR", "write the sample tables into DIR", db_demo},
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

}  // namespace

int db_fail(const std::string& message, int status) {
  // A message may quote a file name or bytes: nothing in it acts on the terminal.
  std::fprintf(stderr, "quorvel-db: %s\n", escaped_controls(message).c_str());
  return status;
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
      std::printf("usage: quorvel-db %s %s\n  %s\n", c.name, c.usage, c.summary);
      return 0;
    }
    try {
      return c.run(qv::DbArgs(argv + 2, argv + argc));
    } catch (const qv::Fault& f) {
      return qv::db_fail(f.message());
    } catch (const std::exception& e) { return qv::db_fail(e.what()); }
  }
  return qv::usage_error("unknown command " + std::string(first));
}
