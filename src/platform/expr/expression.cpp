// expression.cpp: compiling, evaluating, macro substitution, TYPE and key texts.
#include "expression.h"

#include "expr_flat.h"
#include "expr_parser.h"
#include "expr_tree.h"
#include "fault.h"
#include "number_format.h"

namespace qv {
namespace {

// Evaluations nested through registered functions and TYPE; bounded so that an expression
// that evaluates itself, directly or through a text, faults instead of exhausting the stack.
constexpr int kMaxNestedEvaluations = 32;
// Compiling expands macros, parses the result into a tree and, where the tree allows it, also
// builds a flat program that reads the record in place. Evaluating tries the flat program first
// and falls back to the tree. Both paths run under an EvaluationGuard, which combines a busy flag
// in each expression with this counter of the evaluations open on the thread. Results stay in
// cells owned by the expression until they are turned into a Value, a logical or a key text.
thread_local int nested_evaluations = 0;

// The busy flag catches an expression that re-enters itself; the counter catches recursion through
// freshly compiled expressions, whose flags are clear, at the 33rd level. Both are tested before
// either changes: a throwing constructor runs no destructor, so the flag of the outer evaluation
// stays set.
class EvaluationGuard {
 public:
  explicit EvaluationGuard(bool& busy) : busy_(busy) {
    if (busy_ || nested_evaluations >= kMaxNestedEvaluations) throw Fault("Expression too complex");
    busy_ = true;
    ++nested_evaluations;
  }
  ~EvaluationGuard() {
    busy_ = false;
    --nested_evaluations;
  }
  // A copy would clear the flag and lower the counter a second time.
  EvaluationGuard(const EvaluationGuard&) = delete;
  EvaluationGuard& operator=(const EvaluationGuard&) = delete;

 private:
  bool& busy_;
};

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_letter(c) || (c >= '0' && c <= '9'); }

// Works on a Cell directly, without building a Value. It has to stay in step with append_key_text,
// or the same value would give two different keys.
void append_cell_key(const Cell& c, std::string& out) {
  switch (c.type) {
    case ValueType::Character:
    case ValueType::Memo: out += c.text; return;
    case ValueType::Numeric: out += format_number(c.number, c.width, c.decimals); return;
    case ValueType::Date: out += c.date.to_dbf(); return;
    case ValueType::Logical: out += c.logical ? 'T' : 'F'; return;
    case ValueType::Undefined: return;
  }
}

}  // namespace

struct Expression::Impl {
  std::string text;
  Frame frame;
  NodePtr root;
  FlatProgram flat;  // empty unless the whole condition reads the record in place
  mutable Cell flat_result;
  mutable bool busy = false;

  // The flat program's answer when it has one (its result is always logical), else the tree's.
  bool run_flat(bool& result) const {
    // Returns before taking the guard, and the guard below ends with this call, so run can take
    // its own for the tree without finding busy set. The result is meaningful only when this
    // returns true.
    if (flat.empty()) return false;
    EvaluationGuard guard(busy);
    return flat.run(*frame.data, result);
  }
  // The returned reference outlives the guard but holds only until the next evaluation, which may
  // overwrite the cell.
  const Cell& run() const {
    bool result;
    if (run_flat(result)) {
      flat_result.set_logical(result);
      return flat_result;
    }
    EvaluationGuard guard(busy);
    return root->eval(frame);
  }
};

Expression::Expression(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

Expression Expression::compile(std::string_view text, DataContext& data, VariableScope* variables,
                               const FunctionRegistry* functions) {
  auto impl = std::make_unique<Impl>();
  // Without a scope nothing is substituted and an & reaches the parser as it stands.
  impl->text = variables ? macro_substitute(text, *variables) : std::string(text);
  impl->frame = Frame{&data, variables, functions};
  impl->root = parse_expression(impl->text, data, functions);
  FlatBuilder flat(data);
  // The tree is kept even when it flattens, because run needs it whenever the flat program gives
  // no answer.
  if (impl->root->flatten(flat)) impl->flat = flat.finish();
  return Expression(std::move(impl));
}

Value Expression::evaluate() const { return impl_->run().to_value(); }

bool Expression::evaluate_condition() const {
  bool result;
  if (impl_->run_flat(result)) return result;
  const Cell& c = impl_->run();
  if (!c.is(ValueType::Logical)) throw Fault("Condition not logical");
  return c.logical;
}

void Expression::evaluate_key(std::string& out) const {
  // Cleared before evaluating, so a fault leaves an empty key and not that of the previous record.
  out.clear();
  append_cell_key(impl_->run(), out);
}

// Finds the type by really evaluating, so registered functions in the expression are called.
char Expression::result_type() const noexcept {
  try {
    return impl_->run().to_value().type_letter();
  } catch (...) { return 'U'; }
}

const std::string& Expression::text() const { return impl_->text; }

std::string macro_substitute(std::string_view text, VariableScope& variables) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) break;
    out.append(text.substr(i, amp - i));
    // With no letter after the &, end stays just past it and the & is copied alone; i still moves
    // forward, so the loop ends.
    std::size_t end = amp + 1;
    if (end < text.size() && is_letter(text[end]))
      while (end < text.size() && is_name_char(text[end])) ++end;
    const Value* v = nullptr;
    if (end > amp + 1) {
      // Only ten characters are looked up, but end covers the whole name: &CUSTOMERNAME is
      // replaced in full by the text of CUSTOMERNA.
      std::string name(text.substr(amp + 1, std::min<std::size_t>(end - amp - 1, 10)));
      for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      v = variables.find(name);
    }
    if (v && v->is_text()) {
      out += v->text();
      if (end < text.size() && text[end] == '.') ++end;  // &name. ends the name
      // Tested after each replacement, since a short text that names a long variable many times
      // can grow far beyond its own length.
      if (out.size() > text.size() + kMaxText) check_text_size(kMaxText + 1);
    } else {
      out.append(text.substr(amp, end - amp));
    }
    // Continues in the source text after the name, so inserted text is never scanned for another
    // &.
    i = end;
  }
  if (i < text.size()) out.append(text.substr(i));
  return out;
}

char type_of(std::string_view text, DataContext& data, VariableScope* variables,
             const FunctionRegistry* functions) noexcept {
  try {
    return Expression::compile(text, data, variables, functions).evaluate().type_letter();
  } catch (...) { return 'U'; }
}

std::string index_key_text(const Value& v) {
  std::string out;
  append_key_text(v, out);
  return out;
}

// Appends without clearing, so a caller can join several values into one key. A number -3 of width
// 5 with 1 decimal adds " -3.0", and an undefined value adds nothing.
void append_key_text(const Value& v, std::string& out) {
  switch (v.type()) {
    case ValueType::Character:
    case ValueType::Memo: out += v.text(); return;
    case ValueType::Numeric: out += format_number(v.number(), v.width(), v.decimals()); return;
    case ValueType::Date: out += v.date_value().to_dbf(); return;
    case ValueType::Logical: out += v.logical_value() ? 'T' : 'F'; return;
    case ValueType::Undefined: return;
  }
}

}  // namespace qv
