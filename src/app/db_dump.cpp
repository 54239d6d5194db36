// db_dump.cpp: quorvel-db dump FILE [--index INDEX.NTX] [--for EXPR] — RFC 4180 CSV of the
// records, in record order or in the order of an index, optionally only those for which a
// condition is true.
//
// Header row: DELETED, then the field names. Each row: "*" or empty, then each field's text
// as stored in the record (memo fields: the memo's text). Lines end with CR LF; a value with
// a comma, a quote, CR or LF is quoted with its quotes doubled.
// A condition that does not compile, or whose value is not logical, is an error exit with
// the expression's message before any row is written.
#include <cstdio>
#include <optional>
#include <string>

#include "db_commands.h"
#include "expression.h"
#include "index_order.h"
#include "progress_line.h"
#include "table_context.h"
#include "table_files.h"
#include "work_areas.h"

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

struct DumpOptions {
  std::string file;
  std::optional<std::string> index;
  std::optional<std::string> condition;
};

std::optional<DumpOptions> parse(const DbArgs& args) {
  DumpOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--index" && i + 1 < args.size()) {
      o.index = args[++i];
    } else if (args[i] == "--for" && i + 1 < args.size()) {
      o.condition = args[++i];
    } else if (o.file.empty() && args[i].rfind("--", 0) != 0) {
      o.file = args[i];
    } else {
      return std::nullopt;
    }
  }
  if (o.file.empty()) return std::nullopt;
  return o;
}

void put_record(std::string& out, DbfTable& t) {
  out += t.deleted() ? "*" : "";
  for (int i = 0; i < t.field_count(); ++i) {
    out += ',';
    if (t.fields()[static_cast<std::size_t>(i)].type == 'M')
      put_csv(out, t.memo_text(i));
    else
      put_csv(out, t.field_bytes(i));
  }
  out += "\r\n";
}

}  // namespace

int db_dump(const DbArgs& args) {
  const auto options = parse(args);
  if (!options) return db_fail("usage: quorvel-db dump FILE [--index INDEX.NTX] [--for EXPR]", 2);
  WorkAreas areas;
  const std::string path = resolve_path(table_file_name(options->file));
  if (!areas.use(path, OpenMode::Shared)) return db_fail(path + ": in use by another program");
  WorkArea& area = areas.current();
  DbfTable& t = area.table();
  if (options->index) open_index(area, *options->index);

  TableContext context(areas);
  std::optional<Expression> condition;
  if (options->condition) {
    condition.emplace(Expression::compile(*options->condition, context));
    if (!condition->evaluate().is_logical())  // on the first record (or the blank one)
      return db_fail(*options->condition + ": Condition not logical");
  }

  std::string out = "DELETED";
  for (const FieldInfo& f : t.fields()) {
    out += ',';
    put_csv(out, f.name);
  }
  out += "\r\n";
  ProgressLine progress("dump " + path);
  const std::uint32_t total = area.record_count();
  std::uint64_t visited = 0;
  WorkArea::Scan scan(area);
  for (area.go_top(); !area.eof(); area.skip()) {
    if (++visited % kProgressEvery == 0) progress.report(visited, total);
    if (condition && !condition->evaluate_condition()) continue;
    put_record(out, t);
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  progress.report(visited, total);
  progress.finish();
  if (std::fflush(stdout) != 0) return db_fail("cannot write standard output");
  // An index walk that did not meet every record once: the index missed changes.
  if (options->index && visited != t.record_count())
    return db_fail(index_order(area)->path() + ": the index is out of date: it holds " +
                   std::to_string(visited) + " entries for " + std::to_string(t.record_count()) +
                   " records; build the index again");
  return 0;
}

}  // namespace qv
