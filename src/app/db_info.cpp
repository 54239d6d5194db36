// db_info.cpp: quorvel-db info FILE — the header, the code page byte and the fields.
#include <cstdio>

#include "db_commands.h"
#include "dbf_table.h"
#include "table_files.h"

namespace qv {
namespace {

const char* code_page_of(int id) {
  switch (id) {
    case 0x00: return "unmarked, taken as code page 437";
    case 0x01:
    case 0x09:
    case 0x0B:
    case 0x0D:
    case 0x0F:
    case 0x11:
    case 0x15:
    case 0x18:
    case 0x19:
    case 0x1B: return "code page 437";
    case 0x02:
    case 0x0A:
    case 0x0E:
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x1A:
    case 0x1D:
    case 0x25:
    case 0x37: return "code page 850";
    case 0x03: return "code page 1252";
    case 0x57: return "current ANSI code page";
    case 0x08:
    case 0x17: return "code page 865";
    case 0x1C: return "code page 863";
    case 0x1F:
    case 0x22:
    case 0x23:
    case 0x40: return "code page 852";
    case 0x24: return "code page 860";
    case 0x26: return "code page 866";
  }
  return "unknown";
}

}  // namespace

int db_info(const DbArgs& args) {
  if (args.size() != 1) return db_fail("usage: quorvel-db info FILE", 2);
  const std::string path = resolve_path(args[0]);
  auto t = DbfTable::open(path, OpenMode::Shared);
  if (!t) return db_fail(path + ": in use by another program");
  const DbfHeader& h = t->header();
  std::printf("File:        %s\n", path.c_str());
  std::printf("Version:     0x%02X (%s)\n", h.version,
              h.version == kVersionMemo ? "dBase III with memo file" : "dBase III");
  std::printf("Updated:     %04d-%02d-%02d\n", h.year, h.month, h.day);
  std::printf("Records:     %u (header says %u)\n", t->record_count(), h.count);
  std::printf("Header:      %u bytes\n", h.header_length);
  std::printf("Record:      %u bytes\n", h.record_length);
  std::printf("Code page:   0x%02X (%s)\n", h.language, code_page_of(h.language));
  if (h.has_memo_fields())
    std::printf("Memo file:   %s\n", t->memo_path().empty() ? "(missing)" : t->memo_path().c_str());
  std::printf("Fields:      %zu\n", h.fields.size());
  std::printf("  #  Name        Type  Width  Dec\n");
  int i = 0;
  for (const FieldInfo& f : h.fields)
    std::printf("%3d  %-10s  %c    %5d  %3d\n", ++i, f.name.c_str(), f.type, f.width, f.decimals);
  return 0;
}

}  // namespace qv
