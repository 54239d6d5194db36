// db_edit.cpp: quorvel-db edit FILE [--index X.NTX ...] [--wait SECONDS] — scripted changes
// read from standard input, one command a line, through the engine and locks the editor uses.
//
//   set RECNO FIELD VALUE      replace one field of a record
//   append FIELD VALUE ...     append a record and set the fields given
//   delete RECNO, recall RECNO mark or unmark the record deleted
//
// Words are separated by blanks; a word with blanks or quotes is written in double quotes
// with each quote doubled ("O""Brien"). Values are read by the field's type: text as it is,
// numbers as decimal numbers, dates as YYYYMMDD (empty: a blank date), logicals as T, Y, F
// or N. Empty lines and lines starting with # are skipped.
// Invariants:
//  1. Every change is made under the record lock (append: the append lock, then the new
//     record's), tried until --wait has passed (2 seconds unless given); every index named
//     is kept current by the same change hook as in the editor, each waiting for its index
//     lock as long.
//  2. One result line per command on standard output: "ok RECNO", "busy: WHY" (a lock
//     stayed held; nothing was written) or "error: MESSAGE"; the exit status is 1 when any
//     command was not ok, 2 for a wrong command line.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db_commands.h"
#include "dbf_table.h"
#include "fault.h"
#include "index_order.h"
#include "os_clock.h"
#include "table_files.h"

namespace qv {
namespace {

// Every named index follows the table's changes through one observer.
class IndexSet final : public TableObserver {
 public:
  void add(std::unique_ptr<IndexOrder> order) { orders_.push_back(std::move(order)); }
  void on_table_event(DbfTable& table, TableEvent event) override {
    for (auto& o : orders_) o->on_table_event(table, event);
  }
  void before_write(DbfTable& table, TableEvent coming) override {
    for (auto& o : orders_) o->before_write(table, coming);
  }
  void write_abandoned(DbfTable& table) override {
    for (auto& o : orders_) o->write_abandoned(table);
  }

 private:
  std::vector<std::unique_ptr<IndexOrder>> orders_;
};

struct EditOptions {
  std::string file;
  std::vector<std::string> indexes;
  int wait_ms = 2000;
};

std::optional<EditOptions> parse_options(const DbArgs& args) {
  EditOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--index" && i + 1 < args.size()) {
      o.indexes.push_back(args[++i]);
    } else if (args[i] == "--wait" && i + 1 < args.size()) {
      char* end = nullptr;
      const double seconds = std::strtod(args[++i].c_str(), &end);
      if (*end || !(seconds >= 0) || seconds > 86400) return std::nullopt;
      o.wait_ms = static_cast<int>(std::lround(seconds * 1000));
    } else if (o.file.empty() && args[i].rfind("--", 0) != 0) {
      o.file = args[i];
    } else {
      return std::nullopt;
    }
  }
  if (o.file.empty()) return std::nullopt;
  return o;
}

// The words of a command line; nullopt when a quote is not closed.
std::optional<std::vector<std::string>> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      for (++i;; ++i) {
        if (i >= line.size()) return std::nullopt;
        if (line[i] == '"' && (i + 1 >= line.size() || line[i + 1] != '"')) break;
        if (line[i] == '"') ++i;
        word += line[i];
      }
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

struct Busy {
  std::string why;
};

class Editor {
 public:
  Editor(DbfTable& table, int wait_ms) : table_(table), wait_ms_(wait_ms) {}

  // Runs one command; its result line.
  std::string run(const std::vector<std::string>& w) {
    try {
      if (w[0] == "set" && w.size() == 4) return ok(set(record(w[1]), w[2], w[3]));
      if (w[0] == "append" && w.size() >= 3 && w.size() % 2 == 1) return ok(append(w));
      if ((w[0] == "delete" || w[0] == "recall") && w.size() == 2)
        return ok(mark(record(w[1]), w[0] == "delete"));
      return "error: usage: set RECNO FIELD VALUE | append FIELD VALUE ... | delete RECNO | "
             "recall RECNO";
    } catch (const Busy& b) {
      table_.unlock();
      return "busy: " + b.why;
    } catch (const Fault& f) {
      table_.unlock();
      const std::string m = f.message();
      return (m.rfind("index busy", 0) == 0 ? "busy: " : "error: ") + m;
    }
  }

 private:
  static std::string ok(std::uint32_t recno) { return "ok " + std::to_string(recno); }

  std::uint32_t record(const std::string& word) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(word.c_str(), &end, 10);
    if (word.empty() || *end || n == 0 || n > table_.record_count())
      throw Fault("no record " + word + " in " + table_.path());
    return static_cast<std::uint32_t>(n);
  }

  int field(const std::string& name) {
    const int i = table_.field_index(name);
    if (i < 0) throw Fault("no field " + name + " in " + table_.path());
    return i;
  }

  Value value_for(int index, const std::string& text) {
    const FieldInfo& f = table_.fields()[static_cast<std::size_t>(index)];
    switch (f.type) {
      case 'N': {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (text.empty() || *end || !std::isfinite(v))
          throw Fault(f.name + ": not a number: " + text);
        return Value::number(v);
      }
      case 'D': {
        if (text.empty()) return Value::date(Date());
        const Date d = Date::from_dbf(text);
        if (d.empty() || text.size() != 8) throw Fault(f.name + ": not a date YYYYMMDD: " + text);
        return Value::date(d);
      }
      case 'L':
        if (text == "T" || text == "t" || text == "Y" || text == "y") return Value::logical(true);
        if (text == "F" || text == "f" || text == "N" || text == "n") return Value::logical(false);
        throw Fault(f.name + ": not a logical (T, Y, F or N): " + text);
      case 'M': return Value::memo(text);
      default: return Value::character(text);
    }
  }

  void lock(std::uint32_t recno) {
    table_.load(recno);
    if (!retry_until(system_clock(), wait_ms_, [&] { return table_.lock_record(); }))
      throw Busy{"record " + std::to_string(recno) + " is locked by another station"};
  }

  std::uint32_t set(std::uint32_t recno, const std::string& name, const std::string& text) {
    const int i = field(name);
    const Value v = value_for(i, text);
    lock(recno);
    table_.replace(i, v);
    table_.unlock();
    return recno;
  }

  std::uint32_t mark(std::uint32_t recno, bool deleted) {
    lock(recno);
    table_.set_deleted(deleted);
    table_.unlock();
    return recno;
  }

  // The values are read before the record is added, so a bad one adds nothing.
  std::uint32_t append(const std::vector<std::string>& w) {
    std::vector<std::pair<int, Value>> values;
    for (std::size_t k = 1; k + 1 < w.size(); k += 2) {
      const int i = field(w[k]);
      values.emplace_back(i, value_for(i, w[k + 1]));
    }
    if (!retry_until(system_clock(), wait_ms_, [&] { return table_.append_blank(); }))
      throw Busy{"the table's append lock is held by another station"};
    const std::uint32_t recno = table_.recno();
    try {
      for (const auto& [i, v] : values) table_.replace(i, v);
    } catch (const Fault& f) {
      throw Fault("record " + std::to_string(recno) + " was added blank: " + f.message());
    }
    table_.unlock();
    return recno;
  }

  DbfTable& table_;
  int wait_ms_;
};

}  // namespace

int db_edit(const DbArgs& args) {
  const auto options = parse_options(args);
  if (!options)
    return db_fail("usage: quorvel-db edit FILE [--index INDEX.NTX ...] [--wait SECONDS]", 2);
  const std::string path = resolve_path(table_file_name(options->file));
  auto table = DbfTable::open(path, OpenMode::Shared);
  if (!table) return db_fail(path + ": in use by another program");
  IndexSet indexes;
  for (const std::string& name : options->indexes) {
    auto order = std::make_unique<IndexOrder>(*table, resolve_path(index_file_name(name)), nullptr);
    order->set_busy_timeout_ms(options->wait_ms);
    order->refuse_foreign_keys();  // changes would make it worse
    indexes.add(std::move(order));
  }
  table->set_observer(&indexes);
  Editor editor(*table, options->wait_ms);
  bool all_ok = true;
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto words = split_words(line);
    if (words && (words->empty() || words->front().rfind('#', 0) == 0)) continue;
    const std::string result = words ? editor.run(*words) : "error: a quote is not closed";
    all_ok = all_ok && result.rfind("ok ", 0) == 0;
    std::printf("%s\n", result.c_str());
    std::fflush(stdout);
  }
  table->set_observer(nullptr);
  table->close();
  return all_ok ? 0 : 1;
}

}  // namespace qv
