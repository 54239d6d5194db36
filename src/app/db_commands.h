// db_commands.h: the subcommands of quorvel-db.
//
// main reads the words after a subcommand's name against the subcommand's syntax
// (command_line.h) and hands the parsed line to it; a subcommand returns the exit status.
// Faults thrown by the engine are reported by main on standard error with status 1; a wrong
// command line is status 2.
#pragma once

#include <string>
#include <string_view>

#include "command_line.h"

namespace qv {

struct DbCommand {
  const char* name;
  const char* usage;  // the arguments, for the usage text
  const char* summary;
  CommandSyntax syntax;
  int (*run)(const ParsedLine& line);
};

int db_info(const ParsedLine& line);
int db_dump(const ParsedLine& line);
int db_index(const ParsedLine& line);
int db_check(const ParsedLine& line);
int db_pack(const ParsedLine& line);
int db_edit(const ParsedLine& line);
int db_demo(const ParsedLine& line);
int db_import(const ParsedLine& line);
int db_seek(const ParsedLine& line);

// Writes "quorvel-db: <message>" on standard error and returns `status`.
int db_fail(const std::string& message, int status = 1);

// Writes "quorvel-db: <message>" on standard error: a note on a command that goes on.
void db_note(const std::string& message);

// A wrong command line: "quorvel-db COMMAND: <message>" and the command's usage line on
// standard error; returns 2.
int db_wrong_line(std::string_view command, const std::string& message);

}  // namespace qv
