// expr_fuzz.cpp: compiles and evaluates arbitrary text against a small in-memory table.
//
// Every input is taken as an expression text: macro substitution, compilation, evaluation on
// each record and past the last one, the key text and TYPE of it. A Fault is the expected
// answer to most inputs; anything else (a crash, a sanitizer report, another exception)
// is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "expression.h"
#include "fault.h"
#include "memory_context.h"

namespace {

struct World {
  qv::MemoryTable table;
  qv::MemoryScope vars;
  qv::FunctionRegistry functions;

  World() {
    table.add_field("NAME", 'C', 20);
    table.add_field("BALANCE", 'N', 10, 2);
    table.add_field("SINCE", 'D', 8);
    table.add_field("ACTIVE", 'L', 1);
    table.add_field("NOTES", 'M', 10);
    const char* names[] = {"SMITH", "jones", ""};
    const char* dates[] = {"19870115", "", "29991231"};
    for (int i = 0; i < 3; ++i) {
      table.append();
      table.set("NAME", names[i]);
      table.set_number("BALANCE", i * 1234.5 - 100);
      table.set("SINCE", dates[i]);
      table.set("ACTIVE", i % 2 ? "T" : "F");
      table.set("NOTES", i == 0 ? "a memo" : "");
    }
    table.set_deleted(true);
    vars.set("TRUE", qv::Value::character("truevalue"));
    vars.set("TRUEVALUE", qv::Value::logical(true));
    vars.set("COND", qv::Value::character("NAME = 'SMITH' .AND. BALANCE > 100"));
    vars.set("SELF", qv::Value::character("&SELF+&SELF"));
    vars.set("N", qv::Value::number(42));
    vars.set("D", qv::Value::date(qv::Date::from_ymd(2000, 2, 29)));
    // A registered function that looks at its arguments and writes through references,
    // and one that evaluates a text it is given (as the record counter does).
    functions.add("PROBE", [](std::span<qv::CallArg> args) {
      std::string sig = qv::signature_of(args, args.size());
      for (auto& a : args)
        if (a.kind == qv::CallArg::Kind::Reference) *a.target = qv::Value::character(sig);
      return args.empty() ? qv::Value() : qv::Value::character(sig);
    });
    functions.add("NUMRECS", [this](std::span<qv::CallArg> args) {
      if (args.size() == 3 && args[2].value.is_text())
        (void)qv::type_of(args[2].value.text(), table, &vars, &functions);
      return qv::Value::logical(true);
    });
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)qv::macro_substitute(text, world.vars);
  (void)qv::type_of(text, world.table, &world.vars, &world.functions);
  try {
    world.table.go(0);
    const qv::Expression e =
        qv::Expression::compile(text, world.table, &world.vars, &world.functions);
    std::string key;
    for (std::size_t r = 0; r <= world.table.count(); ++r) {
      world.table.go(r);
      try {
        (void)e.evaluate().display_text();
        e.evaluate_key(key);
        (void)e.result_type();
      } catch (const qv::Fault&) {}
    }
  } catch (const qv::Fault&) {}
  return 0;
}
