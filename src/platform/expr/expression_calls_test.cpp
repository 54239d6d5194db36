// expression_calls_test.cpp: registered functions, both-sides evaluation, macros, key texts.
#include <gtest/gtest.h>

#include "expr_test_fixture.h"

namespace qv::test {
namespace {

// Expressions run here against the fixture's three records, with lambdas registered as functions
// that count calls, record their arguments or evaluate further expressions. The lambdas capture
// the locals of their test by reference, so what a call did is checked after the evaluation
// returns. Several tests build on state left by their earlier lines, such as variables written
// through a reference, so the order of statements matters. A fresh fixture in each test keeps such
// changes from reaching another one.
TEST(ExpressionCalls, AndOrEvaluateBothSidesEveryTime) {
  struct Case {
    const char* text;
    int calls;
    bool result;
  };
  // The first two rows have their answer after the left side and still expect one call. The fourth
  // reads as (.F. .AND. call) .OR. call, so both calls run. IIF is the exception: the branch not
  // chosen is not evaluated.
  const Case cases[] = {
      {".F. .AND. COUNTER()", 1, false},
      {".T. .OR. COUNTER()", 1, true},
      {"COUNTER() .AND. COUNTER()", 2, true},
      {"NAME = 'NOBODY' .AND. COUNTER() .OR. COUNTER()", 2, true},
      {"IIF(.T., .T., COUNTER())", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ExprFixture fx;
    int calls = 0;
    // Registered in lower case while the parser looks for COUNTER, so registering must not depend
    // on case.
    fx.functions.add("counter", [&](std::span<CallArg>) {
      ++calls;
      return Value::logical(true);
    });
    EXPECT_EQ(fx.compile(c.text).evaluate_condition(), c.result);
    EXPECT_EQ(calls, c.calls);
  }
}

// The locate dialog's counter: NUMRECS(row, col, condition text) evaluates the text it is
// given and counts the records for which it is true; the condition keeps its own value.
TEST(ExpressionCalls, RunningCounterSeesEveryRecordOfAScan) {
  ExprFixture fx;
  int counted = 0;
  fx.functions.add("NUMRECS", [&](std::span<CallArg> args) {
    EXPECT_EQ(signature_of(args, 3), "NNC");
    // The inner text gets its own Expression with its own busy flag, so evaluating it during the
    // outer evaluation is allowed.
    if (Expression::compile(args[2].value.text(), fx.table, &fx.vars, &fx.functions)
            .evaluate_condition())
      ++counted;
    return Value::logical(true);
  });
  std::string typed = "CITY = 'Boston'";
  // Pads the typed condition with blanks to 254 characters, so the operator that follows stands
  // far behind the text it joins.
  typed.resize(254, ' ');
  // The name true is the variable TRUE, which holds "truevalue"; compiled as a text, that names
  // the variable TRUEVALUE, which is .T. The inner condition therefore holds on each record.
  const Expression locate = fx.compile(typed + " .AND.NUMRECS(14,35,true)");
  std::vector<std::size_t> found;
  for (std::size_t r = 0; r < fx.table.count(); ++r) {
    fx.table.go(r);
    if (locate.evaluate_condition()) found.push_back(r);
  }
  // JONES in Lyon fails the city test but is counted, because .AND. still evaluates its right
  // side. The deleted record 2 is visited as well.
  EXPECT_EQ(counted, 3);
  EXPECT_EQ(found, (std::vector<std::size_t>{0, 2}));
}

TEST(ExpressionCalls, RegisteredFunctionsGetTypedAbsentAndReferenceArguments) {
  ExprFixture fx;
  fx.vars.set("X", Value::number(1));
  std::string seen;
  fx.functions.add("PROBE", [&](std::span<CallArg> args) {
    // Asks for one position more than was passed, so each signature ends in a blank for the
    // argument that is not there.
    seen = signature_of(args, args.size() + 1);
    for (auto& a : args)
      if (a.kind == CallArg::Kind::Reference) *a.target = Value::character("written");
    return Value();
  });
  const Value v = fx.eval("PROBE(1,,'a',@X,.T.,CTOD('01/01/2000'),@M->NAME)");
  EXPECT_TRUE(v.is_undefined());
  // Seven arguments and the extra position make eight characters: the blank after N is the empty
  // second argument, and each & is a reference.
  EXPECT_EQ(seen, "N C&LD& ");
  EXPECT_EQ(fx.vars.find("X")->text(), "written");
  // @M->NAME writes the variable NAME; the field of that name is not touched. The text now in X
  // also gives the length 7 expected of LEN(@X) below.
  EXPECT_EQ(fx.vars.find("NAME")->text(), "written");
  fx.eval("PROBE()");
  EXPECT_EQ(seen, " ");
  fx.eval("PROBE(,)");
  EXPECT_EQ(seen, "   ");
  // NOSUCH parses and faults only when evaluated, while @1 fails in the parser at column 8, where
  // the digit stands.
  EXPECT_EQ(fx.fault_of("PROBE(@NOSUCH)"), "Unknown variable NOSUCH");
  EXPECT_EQ(fx.fault_of("PROBE(@1)"), "Syntax error at 8");
  // A built-in reads @name as the variable's value; a registered name hides a built-in.
  EXPECT_EQ(fx.eval("LEN(@X)").number(), 7);
  // Has to be registered before DATE() is compiled, as the parser chooses between registered and
  // built-in functions.
  fx.functions.add("DATE",
                   [](std::span<CallArg>) { return Value::date(Date::from_ymd(1999, 12, 31)); });
  EXPECT_EQ(index_key_text(fx.eval("DATE()")), "19991231");
}

TEST(ExpressionCalls, SystemFunctionsCanBeCalledInsideExpressions) {
  ExprFixture fx;
  // A date helper of the kind index keys call: YYMMDD cut from the MM/DD/YY form.
  fx.functions.add("DATENTX", [](std::span<CallArg> args) {
    // 01/15/87 gives 87 from position 6, 01 from position 0 and 15 from position 3, joined to
    // 870115.
    const std::string mdy = args[0].value.date_value().to_mdy();
    return Value::character(mdy.substr(6, 2) + mdy.substr(0, 2) + mdy.substr(3, 2));
  });
  EXPECT_EQ(fx.eval("DATENTX(SINCE) + NAME").text(), "870115SMITH               ");
  // TYPE compiles its text during the evaluation, so it must be given the registered functions as
  // well.
  EXPECT_EQ(fx.eval("TYPE('DATENTX(SINCE)')").text(), "C");
}

TEST(ExpressionCalls, ExpressionThatEvaluatesItselfFaults) {
  ExprFixture fx;
  const Expression* self = nullptr;
  fx.functions.add("AGAIN", [&](std::span<CallArg>) { return self->evaluate(); });
  const Expression e = fx.compile("AGAIN()");
  // Set after compiling, which is early enough because compiling does not call AGAIN. From here on
  // e must stay where it is.
  self = &e;
  EXPECT_THROW(e.evaluate(), Fault);
  // Through a text evaluated again and again, the nesting is bounded too.
  fx.vars.set("LOOP", Value::character("EVALTEXT(LOOP)"));
  fx.functions.add("EVALTEXT", [&](std::span<CallArg> args) {
    return Expression::compile(args[0].value.text(), fx.table, &fx.vars, &fx.functions).evaluate();
  });
  // Each level compiles a new expression, so no busy flag is ever found set and only the nesting
  // counter stops the recursion. The fault above must have brought that counter back to zero.
  EXPECT_EQ(fx.fault_of("EVALTEXT(LOOP)"), "Expression too complex");
  EXPECT_EQ(fx.eval("TYPE(LOOP)").text(), "U");
}

TEST(ExpressionCalls, MacroSubstitution) {
  ExprFixture fx;
  fx.vars.set("SELF", Value::character("&SELF"));
  fx.vars.set("NUM", Value::number(5));
  const std::pair<const char*, const char*> cases[] = {
      {"&FNAME = 'SMITH'", "NAME = 'SMITH'"},
      {"&fname.X + &FNAME.", "NAMEX + NAME"},  // the period ends the name and goes
      {"'&FNAME'", "'NAME'"},  // texts in quotes too
      {"&NOSUCH + &NUM & B &", "&NOSUCH + &NUM & B &"},
      {"&SELF", "&SELF"},  // substituted once, not again
      {"&COND .AND. &FNAME=''", "BALANCE > 100 .AND. NAME=''"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(macro_substitute(text, fx.vars), expected);
  // The text becomes BALANCE > 100 .AND. NAME = 'SMI', true for SMITH with 150.25 because only
  // three characters are compared.
  EXPECT_TRUE(fx.compile("&COND .AND. &FNAME = 'SMI'").evaluate_condition());
  EXPECT_EQ(fx.compile("&FNAME").text(), "NAME");
  // The unknown name stays in the text, so the parser meets the & itself at column 1.
  EXPECT_EQ(fx.fault_of("&NOSUCH"), "Syntax error at 1");
}

TEST(ExpressionCalls, KeyTextsHaveFixedWidths) {
  ExprFixture fx;
  const std::pair<const char*, const char*> cases[] = {
      {"NAME", "SMITH               "},
      {"BALANCE", "    150.25"},
      {"STR(BALANCE, 10, 2) + NAME", "    150.25SMITH               "},
      {"DTOS(SINCE) + UPPER(CITY)", "19870115BOSTON         "},
      {"SINCE", "19870115"},
      {"ACTIVE", "T"},
      {"BALANCE * 2", "       300.50"},
  };
  // One buffer serves all the cases, so a key that was not cleared first would show up in the next
  // comparison.
  std::string key;
  for (const auto& [text, expected] : cases) {
    fx.compile(text).evaluate_key(key);
    EXPECT_EQ(key, expected) << text;
  }
  // An empty date fills the same eight characters as a real one, so whatever follows it in a
  // joined key keeps its position.
  EXPECT_EQ(index_key_text(Value::date(Date())), "        ");
  EXPECT_EQ(index_key_text(Value::number(-3, 5, 1)), " -3.0");
  EXPECT_EQ(index_key_text(Value::character("ab ")), "ab ");
  EXPECT_EQ(index_key_text(Value::logical(false)), "F");
}

TEST(ExpressionCalls, ResultTypeAndTypeOfNeverFault) {
  ExprFixture fx;
  EXPECT_EQ(fx.compile("BALANCE").result_type(), 'N');
  // Compiles without a fault; only evaluating it divides by zero.
  EXPECT_EQ(fx.compile("1/BALANCE*0 + 1/(BALANCE-BALANCE)").result_type(), 'U');
  EXPECT_EQ(type_of("SINCE", fx.table, &fx.vars, &fx.functions), 'D');
  EXPECT_EQ(type_of("NAME", fx.table, nullptr, nullptr), 'C');
  // Without a scope the name still compiles as a variable, and looking it up fails during
  // evaluation.
  EXPECT_EQ(type_of("truevalue", fx.table, nullptr, nullptr), 'U');
  // Parsing stops at the hundredth parenthesis, long before the recursion could use up the stack.
  EXPECT_EQ(type_of(std::string(10000, '('), fx.table, &fx.vars, nullptr), 'U');
}

}  // namespace
}  // namespace qv::test
