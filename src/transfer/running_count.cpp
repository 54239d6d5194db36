// running_count.cpp: NUMRECS and the count it draws.
#include "running_count.h"

#include <atomic>
#include <memory>
#include <optional>

#include "expression.h"
#include "fault.h"
#include "keys.h"

namespace qv {

namespace {

// Bumped by every start_running_count: a compiled text of an earlier scan is not reused.
std::atomic<std::uint64_t> scan_serial{0};

// Holds one compiled text together with the scan, area and table it was compiled for; a different
// text takes its place.
struct CompiledText {
  std::uint64_t serial = 0;
  int area = 0;
  const DbfTable* table = nullptr;
  std::string text;
  std::optional<Expression> expression;
};

// Compiles again when any part of the key differs. The returned reference is good until a later
// call replaces the expression.
const Expression& compiled(Program& p, CompiledText& c, const std::string& text) {
  const int area = p.areas.selected();
  const DbfTable* table = p.area().in_use() ? &p.area().table() : nullptr;
  const std::uint64_t serial = scan_serial.load(std::memory_order_relaxed);
  if (!c.expression || c.serial != serial || c.area != area || c.table != table || c.text != text) {
    // Emptied first, with the key stored only after a successful compile: if compile throws, the
    // next call finds no expression and tries again.
    c.expression.reset();
    c.expression.emplace(Expression::compile(text, p.data, &p.scope, &p.functions));
    c.serial = serial;
    c.area = area;
    c.table = table;
    c.text = text;
  }
  return *c.expression;
}

}  // namespace

void count_record(Program& p, int row, int col) {
  p.console.say(row, col, Value::number(static_cast<double>(++p.S.RECCOUNT)), "9999999");
}

// Goes on from the present RECCOUNT. drawn_ starts equal to n_, so a counter that adds nothing
// draws nothing.
RecordCounter::RecordCounter(Program& p, int row, int col)
    : p_(p), row_(row), col_(col), n_(p.S.RECCOUNT), drawn_(n_) {}

void RecordCounter::draw() noexcept {
  if (n_ == drawn_) return;
  drawn_ = n_;
  // The direct path writes seven cells, col to col + 6, so column 73 is the last that fits; a
  // count of eight digits also goes through the picture.
  if (row_ < 0 || row_ > 24 || col_ < 0 || col_ + 6 > 79 || n_ >= 10000000) {
    p_.console.say(row_, col_, Value::number(static_cast<double>(n_)), "9999999");
    return;
  }
  // Right-aligned digits, as "9999999" gives them, without a picture parsed.
  const std::uint8_t attr = p_.console.standard_attr();
  std::uint64_t v = n_;
  for (int i = 6; i >= 0; --i, v /= 10) {
    // Leading zeros become blanks, but the last cell always gets a digit: 1234 gives three blanks
    // and 1234.
    const char c = v != 0 || i == 6 ? static_cast<char>('0' + v % 10) : ' ';
    p_.console.adapter().put(row_, col_ + i, static_cast<std::uint8_t>(c), attr);
  }
}

bool stop_requested(Program& p, std::uint32_t records_seen) {
  // Looks at the next key without taking it, and only at records 512, 1024 and so on.
  if (records_seen % kStopCheckRecords != 0 || p.console.next_key() != K_ESC) return false;
  p.console.inkey_now();
  return true;
}

void start_running_count(Program& p) {
  p.S.RECCOUNT = 0;
  scan_serial.fetch_add(1, std::memory_order_relaxed);
}

void register_running_count(Program& p) {
  auto cache = std::make_shared<CompiledText>();
  p.functions.add("NUMRECS", [&p, cache](std::span<CallArg> args) {
    // Exactly two numbers and a text, in that order.
    if (signature_of(args, 3) != "NNC") throw Fault("Argument error: NUMRECS");
    const Expression& condition = compiled(p, *cache, args[2].value.text());
    if (condition.evaluate_condition())
      count_record(p, static_cast<int>(args[0].value.number()),
                   static_cast<int>(args[1].value.number()));
    return Value::logical(true);
  });
}

}  // namespace qv
