// db_dump.cpp: quorvel-db dump FILE — RFC 4180 CSV of every record in record order.
//
// Header row: DELETED, then the field names. Each row: "*" or empty, then each field's text
// as stored in the record (memo fields: the memo's text). Lines end with CR LF; a value with
// a comma, a quote, CR or LF is quoted with its quotes doubled.
#include <cstdio>
#include <string>

#include "db_commands.h"
#include "dbf_table.h"
#include "table_files.h"

namespace qv {
namespace {

void put_csv(std::string& out, std::string_view v) {
  if (v.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(v);
    return;
  }
  out += '"';
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

int db_dump(const DbArgs& args) {
  if (args.size() != 1) return db_fail("usage: quorvel-db dump FILE", 2);
  const std::string path = resolve_path(args[0]);
  auto t = DbfTable::open(path, OpenMode::Shared);
  if (!t) return db_fail(path + ": in use by another program");
  std::string out = "DELETED";
  for (const FieldInfo& f : t->fields()) {
    out += ',';
    put_csv(out, f.name);
  }
  out += "\r\n";
  t->begin_scan();
  for (std::uint32_t n = 1; t->load(n); ++n) {
    out += t->deleted() ? "*" : "";
    for (int i = 0; i < t->field_count(); ++i) {
      out += ',';
      if (t->fields()[static_cast<std::size_t>(i)].type == 'M')
        put_csv(out, t->memo_text(i));
      else
        put_csv(out, t->field_bytes(i));
    }
    out += "\r\n";
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  t->end_scan();
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : db_fail("cannot write standard output");
}

}  // namespace qv
