// dbf_fuzz.cpp: the table and memo readers and writers over arbitrary file images.
//
// Each input is split into a .DBF image and a memo file image, written as T.DBF and as both
// T.DBT and T.FPT (the table's version byte picks the one it reads) into a directory private
// to this process. The table is then opened shared (every record walked
// both ways, every field read, memo text included; a record lock and a write; a shared
// append), checked, and opened exclusive (walked again, then every kind of write: replace
// each field, delete and recall, append, pack or zap), and checked once more; what a pack or
// zap wrote must open again and pass the check. A Fault is the expected answer to a damaged
// image; anything else (a crash, a sanitizer report, a hang, memory without bound) is a
// finding.
//
// Input layout:
// | Offset | Size | Meaning                                                       |
// |--------|------|---------------------------------------------------------------|
// | 0      | 1    | options: bit 0 a memo file is written; bit 7 zap, not pack;   |
// |        |      | the whole byte also picks the record and the values written   |
// | 1      | 2    | n, the length of the .DBF image (little-endian)               |
// | 3      | n    | the .DBF image (cut short when the input ends first)          |
// | 3 + n  | rest | the memo file image (only when bit 0 is set)                  |

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "date.h"
#include "dbf_table.h"
#include "fault.h"
#include "fuzz_files.h"
#include "table_check.h"
#include "value.h"

namespace {

struct Paths {
  const qv::test::TempDir& dir = qv::test::fuzz_dir("qv-dbf-fuzz");
  std::string dbf = dir.file("T.DBF"), dbt = dir.file("T.DBT"), fpt = dir.file("T.FPT");
};

const Paths& paths() {
  static const Paths p;
  return p;
}

void write_file(const std::string& path, std::string_view bytes) {
  qv::test::write_fuzz_file(path, bytes);
}

// Runs one step; a Fault ends that step only, so the steps after it still run.
template <typename Step>
void attempt(Step step) {
  try {
    step();
  } catch (const qv::Fault&) {}
}

std::unique_ptr<qv::DbfTable> open_table(qv::OpenMode mode) {
  auto t = qv::DbfTable::open(paths().dbf, mode);
  // Nothing else in this process holds the table: a refusal means a lock was left behind.
  if (!t) std::abort();
  return t;
}

void read_fields(qv::DbfTable& t) {
  (void)t.deleted();
  (void)t.record_bytes();
  for (int f = 0; f < t.field_count(); ++f) {
    (void)t.field_bytes(f);
    attempt([&] { (void)t.field_value(f); });
  }
}

void walk(qv::DbfTable& t) {
  t.begin_scan();
  for (bool ok = t.load(1); ok; ok = t.load(t.recno() + 1)) read_fields(t);
  t.end_scan();
  for (std::uint32_t n = t.record_count(); n >= 1 && t.load(n); --n) read_fields(t);
  t.load(0);
  read_fields(t);  // the blank end-of-file record
}

// A value of the field's own type, varied by the options byte.
qv::Value value_for(const qv::FieldInfo& f, std::uint8_t options) {
  switch (f.type) {
    case 'C':
      return qv::Value::character(std::string(options % 7, static_cast<char>('A' + options % 26)));
    case 'N': return qv::Value::number((options - 100) * 12.375, f.width, f.decimals);
    case 'D': return qv::Value::date(qv::Date::from_ymd(1900 + options, 1 + options % 12, 29));
    case 'L': return qv::Value::logical(options & 2);
    default:
      return qv::Value::memo(std::string(options * 5u, static_cast<char>('a' + options % 26)));
  }
}

void replace_all(qv::DbfTable& t, std::uint8_t options) {
  for (int f = 0; f < t.field_count(); ++f)
    attempt([&] { t.replace(f, value_for(t.fields()[static_cast<std::size_t>(f)], options)); });
}

void use_shared() {
  auto t = open_table(qv::OpenMode::Shared);
  walk(*t);
  if (!t->writable()) return;
  t->load(1);
  if (t->lock_record()) {
    attempt([&] { t->replace(0, value_for(t->fields()[0], 1)); });
    t->unlock();
  }
  if (t->append_blank()) attempt([&] { replace_all(*t, 3); });
  t->unlock();
}

// Returns true when the pack or zap went through.
bool use_exclusive(std::uint8_t options) {
  auto t = open_table(qv::OpenMode::Exclusive);
  walk(*t);
  const std::uint32_t count = t->record_count();
  if (count > 0) {
    t->load(1 + options % count);
    replace_all(*t, options);
    attempt([&] { t->set_deleted(true); });
    read_fields(*t);
    t->load(1);
    attempt([&] { t->set_deleted(true); });
    attempt([&] { t->set_deleted(false); });
  }
  attempt([&] {
    if (t->append_blank()) replace_all(*t, static_cast<std::uint8_t>(options + 1));
  });
  bool rewritten = false;
  attempt([&] {
    (options & 0x80) ? t->zap() : t->pack();
    rewritten = true;
  });
  walk(*t);
  return rewritten;
}

// What a pack or zap wrote must open again and pass the check; only a record's deletion
// flag, copied as it was, may still be wrong.
void verify_rewrite() {
  try {
    walk(*open_table(qv::OpenMode::Exclusive));
  } catch (const qv::Fault&) { std::abort(); }
  const std::string problem = qv::check_table(paths().dbf);
  if (!problem.empty() && problem.find("deletion flag") == std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const Paths& p = paths();
  const std::uint8_t options = data[0];
  const std::size_t dbf_length = std::min<std::size_t>(data[1] | (data[2] << 8), size - 3);
  const std::string_view body(reinterpret_cast<const char*>(data) + 3, size - 3);
  for (const std::string& leftover :
       {p.dbf + ".qvtmp", p.dbf + ".qvpack", p.dbt + ".qvtmp", p.fpt + ".qvtmp"})
    ::unlink(leftover.c_str());
  write_file(p.dbf, body.substr(0, dbf_length));
  for (const std::string& memo : {p.dbt, p.fpt}) {
    if (options & 1)
      write_file(memo, body.substr(dbf_length));
    else
      ::unlink(memo.c_str());
  }

  attempt(use_shared);
  (void)qv::check_table(p.dbf);
  bool rewritten = false;
  attempt([&] { rewritten = use_exclusive(options); });
  if (rewritten)
    verify_rewrite();
  else
    (void)qv::check_table(p.dbf);
  return 0;
}
