// db_main.cpp: quorvel-db, the command-line companion on the same table engine.
//
// The subcommands are rows of one table; a new subcommand is a new row.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "db_commands.h"
#include "fault.h"

namespace qv {
namespace {

const DbCommand kCommands[] = {
    {"info", "FILE", "header, code page byte and fields of a table", db_info},
    {"dump", "FILE [--index INDEX.NTX] [--for EXPR]",
     "the records as CSV on standard output (in index order; only where EXPR is true)", db_dump},
    {"index", "FILE KEYEXPR OUT.NTX", "build an index of KEYEXPR over every record", db_index},
    {"check", "FILE [INDEX.NTX]", "check the table, and the index against it", db_check},
    {"pack", "FILE", "remove deleted records and compact the memo file", db_pack},
    {"import", "FILE [--fields TEXT] [--codepage N] [--append [--index INDEX.NTX]...] < CSV",
     "a new table from CSV with a header row, or the rows added to FILE", db_import},
    {"demo", "DIR", "write the sample tables into DIR", db_demo},
};

int usage() {
  std::fprintf(stderr, "usage: quorvel-db COMMAND ARGS\n");
  for (const DbCommand& c : kCommands)
    std::fprintf(stderr, "  %-6s %-6s %s\n", c.name, c.usage, c.summary);
  return 2;
}

}  // namespace

int db_fail(const std::string& message, int status) {
  std::fprintf(stderr, "quorvel-db: %s\n", message.c_str());
  return status;
}

}  // namespace qv

int main(int argc, char** argv) {
  if (argc < 2) return qv::usage();
  for (const qv::DbCommand& c : qv::kCommands) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    try {
      return c.run(qv::DbArgs(argv + 2, argv + argc));
    } catch (const qv::Fault& f) {
      return qv::db_fail(f.message());
    } catch (const std::exception& e) { return qv::db_fail(e.what()); }
  }
  return qv::usage();
}
