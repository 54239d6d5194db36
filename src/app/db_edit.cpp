// db_edit.cpp: quorvel-db edit FILE [--index X.NTX ...] [--wait SECONDS] — scripted changes
// read from standard input, one command a line (edit_commands.h), through the engine and
// locks the editor uses.
// Invariants:
//  1. Every index named is kept current by the same change hook as in the editor, each
//     waiting for its index lock as long as --wait (2 seconds unless given).
//  2. One result line per command on standard output, flushed at once; the exit status is 1
//     when any command was not ok, 2 for a wrong command line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db_commands.h"
#include "dbf_table.h"
#include "edit_commands.h"
#include "index_order.h"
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
  EditSession session(*table, options->wait_ms);
  bool all_ok = true;
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto result = session.line(line);
    if (!result) continue;
    all_ok = all_ok && result->rfind("ok ", 0) == 0;
    std::printf("%s\n", result->c_str());
    std::fflush(stdout);
  }
  table->set_observer(nullptr);
  table->close();
  return all_ok ? 0 : 1;
}

}  // namespace qv
