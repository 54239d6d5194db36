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

// The milliseconds of a --wait of 0 to 86400 seconds, or nothing for another text.
std::optional<int> wait_ms_of(const std::string& seconds_text) {
  char* end = nullptr;
  const double seconds = std::strtod(seconds_text.c_str(), &end);
  if (*end || !(seconds >= 0) || seconds > 86400) return std::nullopt;
  return static_cast<int>(std::lround(seconds * 1000));
}

}  // namespace

int db_edit(const ParsedLine& line) {
  const std::optional<std::string> seconds = line.value("--wait");
  const std::optional<int> wait_ms = seconds ? wait_ms_of(*seconds) : 2000;
  if (!wait_ms)
    return db_wrong_line("edit",
                         "--wait: " + *seconds + " is not a number of seconds from 0 to 86400");
  const std::string path = resolve_path(table_file_name(line.arguments()[0]));
  auto table = DbfTable::open(path, OpenMode::Shared);
  if (!table) return db_fail(path + ": in use by another program");
  IndexSet indexes;
  for (const std::string& name : line.values("--index")) {
    auto order = std::make_unique<IndexOrder>(*table, resolve_path(index_file_name(name)), nullptr);
    order->set_busy_timeout_ms(*wait_ms);
    order->refuse_foreign_keys();  // changes would make it worse
    indexes.add(std::move(order));
  }
  table->set_observer(&indexes);
  EditSession session(*table, *wait_ms);
  bool all_ok = true;
  std::string input;
  while (std::getline(std::cin, input)) {
    const auto result = session.line(input);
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
