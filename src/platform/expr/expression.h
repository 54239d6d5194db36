// expression.h: the public face of the expression language.
//
// A text is compiled once against a DataContext (fields and record state), an optional
// VariableScope and an optional FunctionRegistry, and then evaluated as often as needed,
// typically once per record, without parsing again. See doc/expressions.md for the language.
// Invariants:
//  1. Every failure is a qv::Fault whose message fits the error line ("Syntax error at 7",
//     "Unknown variable NAME", "Unknown function FOO", "Argument error: SUBSTR",
//     "Type mismatch", "Division by zero", "Condition not logical", ...). Its kind (fault.h)
//     is Syntax for a text that does not parse (an empty one too), UnknownName for a field,
//     function or variable that does not exist and Type for "Type mismatch"; every other
//     failure is General. No input text can crash the compiler or the evaluator or make
//     either read past the text.
//  2. Before compiling, every &name (and &name.) whose variable holds a text is replaced by
//     that text (macro_substitute); the substituted text is not scanned again.
//  3. The DataContext, the scope and the registry must outlive the Expression. The
//     evaluation reuses buffers inside the Expression: evaluate it from one thread at a time;
//     evaluating it again from inside its own evaluation (through a registered function)
//     faults with "Expression too complex" instead of corrupting a result.
//  4. index_key_text gives the fixed-width key text of a value: a character value as it
//     is, a number as STR(value, width, decimals), a date as DTOS (eight blanks when
//     empty), a logical as "T" or "F".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "expr_context.h"
#include "function_registry.h"
#include "value.h"

namespace qv {

class Expression {
 public:
  static Expression compile(std::string_view text, DataContext& data,
                            VariableScope* variables = nullptr,
                            const FunctionRegistry* functions = nullptr);

  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;
  ~Expression();

  // The value on the current record (an undefined Value when a registered function at the
  // top returns nothing).
  Value evaluate() const;
  // A condition: faults with "Condition not logical" when the result is not logical.
  bool evaluate_condition() const;
  // The index key text of the value on the current record (invariant 4), into `out`.
  void evaluate_key(std::string& out) const;
  // The type letter of the value on the current record: C N D L M, or U when it cannot be
  // evaluated. Never faults.
  char result_type() const noexcept;

  const std::string& text() const;  // the text compiled, after macro substitution

 private:
  struct Impl;
  explicit Expression(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// &name and &name. replaced by the text of the variable `name`; a name that is no variable,
// or whose variable is not a text, is left as it stands.
std::string macro_substitute(std::string_view text, VariableScope& variables);

// The type letter of `text` evaluated now: C N D L M, or U whatever goes wrong. Never faults.
char type_of(std::string_view text, DataContext& data, VariableScope* variables,
             const FunctionRegistry* functions) noexcept;

// Invariant 4.
std::string index_key_text(const Value& v);
void append_key_text(const Value& v, std::string& out);

}  // namespace qv
