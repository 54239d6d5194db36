// expr_test_fixture.h: the small table and variables that the expression tests run against.
//
// Three records: SMITH (Boston, 150.25, 01/15/1987, active, a memo), JONES (Lyon, 80,
// 06/30/1995, not active) and ALVAREZ (Boston, 1000, empty date, active, deleted).
#pragma once

#include <string>

#include "expression.h"
#include "fault.h"
#include "memory_context.h"

namespace qv::test {

struct ExprFixture {
  MemoryTable table;
  MemoryScope vars;
  FunctionRegistry functions;

  ExprFixture() {
    table.add_field("NAME", 'C', 20);
    table.add_field("CITY", 'C', 15);
    table.add_field("BALANCE", 'N', 10, 2);
    table.add_field("SINCE", 'D', 8);
    table.add_field("ACTIVE", 'L', 1);
    table.add_field("NOTES", 'M', 10);
    add("SMITH", "Boston", 150.25, "19870115", "T", "memo text");
    add("JONES", "Lyon", 80, "19950630", "F", "");
    add("ALVAREZ", "Boston", 1000, "", "T", "");
    table.set_deleted(true);
    table.go(0);
    vars.set("TRUE", Value::character("truevalue"));
    vars.set("TRUEVALUE", Value::logical(true));
    vars.set("NAME", Value::character("variable"));
    vars.set("GOTORECNO", Value::number(2));
    vars.set("COPYFILE", Value::character("SALES   "));
    vars.set("COPYDOT", Value::character("SALES.DBF"));
    vars.set("CUSTOMERNA", Value::character("cut to ten"));
    vars.set("FNAME", Value::character("NAME"));
    vars.set("COND", Value::character("BALANCE > 100"));
    vars.set("AMOUNT", Value::number(12.5, 10, 1));
  }

  void add(const char* name, const char* city, double balance, const char* since,
           const char* active, const char* notes) {
    table.append();
    table.set("NAME", name);
    table.set("CITY", city);
    table.set_number("BALANCE", balance);
    table.set("SINCE", since);
    table.set("ACTIVE", active);
    table.set("NOTES", notes);
  }

  Expression compile(const std::string& text) {
    return Expression::compile(text, table, &vars, &functions);
  }
  Value eval(const std::string& text) { return compile(text).evaluate(); }
  // The message of the fault that compiling and evaluating `text` gives, or "" if none.
  std::string fault_of(const std::string& text) {
    try {
      compile(text).evaluate();
    } catch (const Fault& f) { return f.message(); }
    return "";
  }
};

}  // namespace qv::test
