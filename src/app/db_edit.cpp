// db_edit.cpp: quorvel-db edit FILE [--index X.NTX ...] [--wait SECONDS] — scripted changes
// read from standard input, one command a line (edit_commands.h), through the engine and
// locks the editor uses.
// Invariants:
//  1. Every index named is kept current by the same change hook as in the editor, each
//     waiting for its index lock as long as --wait (2 seconds unless given).
//  2. One result line per command on standard output, in order; the exit status is 1 when
//     any command was not ok, 2 for a wrong command line.
//  3. A result goes out only once its change is on the disk (edit_answers.h). Lines that
//     come faster than the disk syncs share a sync: the table is synced when the group is
//     full or old (sync_group.h), when no further line can be read without waiting, and at
//     the end, and the results it covers are written and flushed then. The set lines of a
//     group share one index commit per index too (edit_commands.h, invariant 6). A user
//     typing one line at a time gets each answer at once.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db_commands.h"
#include "dbf_table.h"
#include "edit_answers.h"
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
  bool takes_changes() override { return true; }  // every index does
  void note_change(DbfTable& table, bool written) override {
    for (auto& o : orders_) o->note_change(table, written);
  }
  void before_changes_write(DbfTable& table) override {
    for (auto& o : orders_) o->before_changes_write(table);
  }
  void changes_written(DbfTable& table) noexcept override {
    for (auto& o : orders_) o->changes_written(table);
  }
  void changes_abandoned(DbfTable& table, bool table_written) noexcept override {
    for (auto& o : orders_) o->changes_abandoned(table, table_written);
  }
  void changes_ended(DbfTable& table) noexcept override {
    for (auto& o : orders_) o->changes_ended(table);
  }

 private:
  std::vector<std::unique_ptr<IndexOrder>> orders_;
};

// Standard input a line at a time, telling whether a next line can be had without waiting.
class InputLines {
 public:
  // The next line (without its newline); false at the end of the input.
  bool next(std::string& line) {
    for (;;) {
      const std::size_t end = buffer_.find('\n', at_);
      if (end != std::string::npos) {
        line.assign(buffer_, at_, end - at_);
        at_ = end + 1;
        return true;
      }
      if (ended_) {
        if (at_ == buffer_.size()) return false;
        line.assign(buffer_, at_);
        at_ = buffer_.size();
        return true;
      }
      fill();
    }
  }
  // Whether next() would return at once: a whole line read already, the end reached, or
  // input waiting to be read.
  bool ready() {
    if (ended_ || buffer_.find('\n', at_) != std::string::npos) return true;
    pollfd in{0, POLLIN, 0};
    return ::poll(&in, 1, 0) > 0;
  }

 private:
  void fill() {
    buffer_.erase(0, at_);
    at_ = 0;
    char chunk[65536];
    ssize_t n = 0;
    do n = ::read(0, chunk, sizeof chunk);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
      ended_ = true;  // the end, or input that cannot be read: the same for edit
    else
      buffer_.append(chunk, static_cast<std::size_t>(n));
  }

  std::string buffer_;
  std::size_t at_ = 0;
  bool ended_ = false;
};

// Writes the results now on the disk.
void put_out(EditAnswers& answers, bool& all_ok) {
  const std::vector<std::string> ready = answers.ready();
  for (const std::string& r : ready) {
    all_ok = all_ok && r.rfind("ok ", 0) == 0;
    std::printf("%s\n", r.c_str());
  }
  if (!ready.empty()) std::fflush(stdout);
}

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
  EditAnswers answers(*table);
  InputLines input;
  std::string text;
  const auto add = [&](std::vector<std::string> results) {
    for (std::string& r : results) answers.add(std::move(r));
  };
  while (input.next(text)) {
    add(session.line_grouped(text));
    const bool waiting = input.ready();
    if (!waiting || session.group_due()) add(session.flush());
    if (!waiting) answers.sync();  // nothing more to share this group's sync
    put_out(answers, all_ok);
  }
  add(session.finish());
  answers.sync();
  put_out(answers, all_ok);
  table->set_observer(nullptr);
  table->close();
  return all_ok ? 0 : 1;
}

}  // namespace qv
