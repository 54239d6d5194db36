// db_info.cpp: quorvel-db info FILE — the header, the code page byte and how the text is read
// (table_code_page.h), the fields, and a
// warning when the table's file system keeps its locks on this machine (lock_reach.h).
#include <cstdio>

#include "db_commands.h"
#include "dbf_table.h"
#include "escaped_text.h"
#include "lock_reach.h"
#include "table_code_page.h"
#include "table_files.h"
#include "work_areas.h"

namespace qv {

int db_info(const ParsedLine& line) {
  const std::string path = resolve_path(table_file_name(line.arguments()[0]));
  auto t = DbfTable::open(path, OpenMode::Shared);
  if (!t) return db_fail(path + ": in use by another program");
  const DbfHeader& h = t->header();
  std::printf("File:        %s\n", path.c_str());
  const std::string dialect(dialect_name(h.dialect));
  std::printf("Version:     0x%02X (%s)\n", h.version,
              (h.has_memo_fields() ? dialect + " with memo file" : dialect).c_str());
  std::printf("Field types: %s\n", type_list(h.dialect).c_str());
  if (!t->read_only_reason().empty())
    std::printf("Read-only:   %s\n", t->read_only_reason().c_str());
  std::printf("Updated:     %04d-%02d-%02d\n", h.year, h.month, h.day);
  std::printf("Records:     %u (header says %u)\n", t->record_count(), h.count);
  std::printf("Header:      %u bytes\n", h.header_length);
  std::printf("Record:      %u bytes\n", h.record_length);
  std::printf("Code page:   %s\n",
              describe_table_encoding(h.language, table_encoding(t->path(), h.language)).c_str());
  if (h.has_memo_fields())
    std::printf("Memo file:   %s %s\n",
                t->memo_path().empty() ? "(missing)" : t->memo_path().c_str(),
                std::string(memo_format_name(h.memo_format())).c_str());
  std::printf("Fields:      %zu\n", h.fields.size());
  std::printf("  #  Name        Type  Width  Dec\n");
  int i = 0;
  for (const FieldInfo& f : h.fields) {
    std::string flags;
    if (f.flags & kFieldSystem) flags += " system";
    if (f.flags & kFieldNullable) flags += " nullable";
    if (f.flags & kFieldBinary) flags += " binary";
    if (f.flags & kFieldAutoIncrement) flags += " autoincrement";
    // The name is the header's bytes: control bytes shown as \xHH, never acted on.
    std::printf("%3d  %-10s  %c    %5d  %3d%s\n", ++i, escaped_bytes(f.name).c_str(), f.type,
                f.width, f.decimals, flags.c_str());
  }
  if (const std::string w = local_locks_warning(lock_reach_of(path)); !w.empty())
    std::printf(
        "Warning:     %s: other machines do not see them, so two users there can\n"
        "             overwrite each other's changes (see quorvel(1), SHARED FOLDERS)\n",
        w.c_str());
  return 0;
}

}  // namespace qv
