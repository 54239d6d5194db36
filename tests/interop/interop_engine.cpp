// interop_engine.cpp: the engine's side of the interoperability tests.
//
//   interop_engine write FILE   reads rows from standard input and writes them into a new
//                               table FILE with the fields NAME C(20), AMOUNT N(10,2),
//                               QTY N(5,0), SINCE D, ACTIVE L, NOTES M
//   interop_engine read FILE    prints every record of FILE as a row, typed by its fields
//   interop_engine killed-batch FILE
//                               appends the rows of standard input to the table FILE (written
//                               by `write`) through one append batch, and kills itself with
//                               SIGKILL after the last row, before the batch is finished
//   interop_engine killed-edit FILE INDEX RECNO NAME
//                               puts NAME into the NAME field of record RECNO of the table FILE
//                               with the index INDEX open, as the editor changes a record, and
//                               kills itself with SIGKILL at the table write, which follows the
//                               index change
//   interop_engine fpt-read FILE BLOCK
//                               prints the memo at BLOCK of the .FPT memo file FILE, escaped
//   interop_engine fpt-append FILE TEXT
//                               appends the memo TEXT (escaped) to the .FPT memo file FILE, as
//                               a station of a shared table does, and prints its block
//
// A row is one line of tab-separated columns: the deletion mark ("*" or empty), then one
// column per field: C as its text with trailing blanks removed, N as %.6f, D as YYYYMMDD or
// empty, L as T or F, M as the memo text. Tabs, CR, LF and backslashes in a column are
// written \t \r \n \\. Each memo is written twice (the first text is replaced), so that the
// reader must follow the block number to the newer blocks.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "append_batch.h"
#include "dbf_table.h"
#include "fault.h"
#include "index_order.h"
#include "memo_file.h"
#include "os_clock.h"
#include "os_fault_hook.h"
#include "work_areas.h"

namespace {

std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    out += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
  }
  return out;
}

std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> cols;
  std::size_t start = 0;
  for (;;) {
    const auto tab = line.find('\t', start);
    cols.push_back(unescape(line.substr(start, tab - start)));
    if (tab == std::string::npos) return cols;
    start = tab + 1;
  }
}

int write_table(const std::string& path) {
  qv::DbfTable::create(path, {{"NAME", 'C', 20, 0, 0},
                              {"AMOUNT", 'N', 10, 2, 0},
                              {"QTY", 'N', 5, 0, 0},
                              {"SINCE", 'D', 8, 0, 0},
                              {"ACTIVE", 'L', 1, 0, 0},
                              {"NOTES", 'M', 10, 0, 0}});
  auto t = qv::DbfTable::open(path, qv::OpenMode::Shared);
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto c = split(line);
    if (c.size() != 7) throw qv::Fault("bad input row: " + line);
    if (!t->append_blank()) throw qv::Fault("append refused");
    t->replace(0, qv::Value::character(c[1]));
    t->replace(1, qv::Value::number(std::stod(c[2]), 10, 2));
    t->replace(2, qv::Value::number(std::stod(c[3]), 5, 0));
    t->replace(3, qv::Value::date(qv::Date::from_dbf(c[4])));
    t->replace(4, qv::Value::logical(c[5] == "T"));
    t->replace(5, qv::Value::memo("an older text that the next write replaces"));
    t->replace(5, qv::Value::memo(c[6]));
    if (c[0] == "*") t->set_deleted(true);
  }
  return 0;
}

// A crash in the middle of a bulk append: the blocks written before stay, the rest is lost.
int killed_batch(const std::string& path) {
  auto t = qv::DbfTable::open(path, qv::OpenMode::Shared);
  if (!t) throw qv::Fault(path + ": in use");
  qv::AppendBatch batch(*t);
  if (!batch.locked()) throw qv::Fault("append refused");
  std::string line, record;
  while (std::getline(std::cin, line)) {
    const auto c = split(line);
    if (c.size() != 7) throw qv::Fault("bad input row: " + line);
    batch.blank(record);
    batch.set(record, 0, qv::Value::character(c[1]));
    batch.set(record, 1, qv::Value::number(std::stod(c[2]), 10, 2));
    batch.set(record, 2, qv::Value::number(std::stod(c[3]), 5, 0));
    batch.set(record, 3, qv::Value::date(qv::Date::from_dbf(c[4])));
    batch.set(record, 4, qv::Value::logical(c[5] == "T"));
    batch.set(record, 5, qv::Value::memo(c[6]));
    if (c[0] == "*") record[0] = '*';
    batch.add(record);
  }
  std::raise(SIGKILL);
  return 1;
}

int killed_edit(const std::string& path, const std::string& index, std::uint32_t recno,
                const std::string& name) {
  qv::WorkAreas areas;
  if (!areas.use(path, qv::OpenMode::Shared)) throw qv::Fault(path + ": in use");
  qv::WorkArea& area = areas.current();
  qv::open_index(area, index);
  area.go_to(recno);
  if (!area.lock_record()) throw qv::Fault(path + ": record locked");
  const std::string table = area.table().path();
  qv::set_os_fault_hook([table](qv::OsOp op, const std::string& file) {
    if (op == qv::OsOp::Write && file == table) std::raise(SIGKILL);
    return 0;
  });
  area.replace("NAME", qv::Value::character(name));
  return 1;  // not reached
}

int read_table(const std::string& path) {
  auto t = qv::DbfTable::open(path, qv::OpenMode::Shared);
  if (!t) throw qv::Fault(path + ": in use");
  for (std::uint32_t n = 1; t->load(n); ++n) {
    std::string row = t->deleted() ? "*" : "";
    for (int i = 0; i < t->field_count(); ++i) {
      const qv::Value v = t->field_value(i);
      std::string text;
      if (v.is_number()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.6f", v.number());
        text = buf;
      } else if (v.is_date()) {
        text = v.date_value().empty() ? "" : v.date_value().to_dbf();
      } else if (v.is_logical()) {
        text = v.logical_value() ? "T" : "F";
      } else {
        text = v.text();
        if (v.is_character()) text.erase(text.find_last_not_of(' ') + 1);
      }
      row += "\t" + escape(text);
    }
    std::cout << row << "\n";
  }
  return 0;
}

int fpt_memo(const std::string& op, const std::string& path, const std::string& arg) {
  const std::unique_ptr<qv::MemoFile> memo = qv::new_memo_file(qv::MemoFormat::Fpt);
  memo->open(path, op == "fpt-append");
  if (op == "fpt-read") {
    std::cout << escape(memo->read(static_cast<std::uint32_t>(std::stoul(arg)))) << "\n";
    return 0;
  }
  std::cout << memo->append(unescape(arg), true, qv::system_clock()) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 6 || argc == 5) {
    std::fprintf(stderr,
                 "usage: interop_engine write|read|killed-batch FILE\n"
                 "       interop_engine killed-edit FILE INDEX RECNO NAME\n"
                 "       interop_engine fpt-read FILE BLOCK | fpt-append FILE TEXT\n");
    return 2;
  }
  try {
    const std::string op = argv[1];
    if (op == "killed-edit" && argc == 6)
      return killed_edit(argv[2], argv[3], static_cast<std::uint32_t>(std::stoul(argv[4])),
                         argv[5]);
    if ((op == "fpt-read" || op == "fpt-append") && argc == 4)
      return fpt_memo(op, argv[2], argv[3]);
    if (op == "write") return write_table(argv[2]);
    if (op == "read") return read_table(argv[2]);
    if (op == "killed-batch") return killed_batch(argv[2]);
  } catch (const qv::Fault& f) {
    std::fprintf(stderr, "interop_engine: %s\n", f.message());
    return 1;
  }
  return 2;
}
