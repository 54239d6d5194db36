// db_commands.h: the subcommands of quorvel-db.
//
// Each subcommand takes its arguments (after the subcommand's name) and returns the exit
// status. Faults thrown by the engine are reported by main on standard error with status 1;
// a subcommand reports a wrong use itself with status 2.
#pragma once

#include <string>
#include <vector>

namespace qv {

using DbArgs = std::vector<std::string>;

struct DbCommand {
  const char* name;
  const char* usage;  // the arguments, for the usage text
  const char* summary;
  int (*run)(const DbArgs& args);
};

int db_info(const DbArgs& args);
int db_dump(const DbArgs& args);
int db_index(const DbArgs& args);
int db_check(const DbArgs& args);
int db_pack(const DbArgs& args);
int db_edit(const DbArgs& args);
int db_demo(const DbArgs& args);
int db_import(const DbArgs& args);

// Writes "quorvel-db: <message>" on standard error and returns `status`.
int db_fail(const std::string& message, int status = 1);

}  // namespace qv
