// entry_checks.cpp: validation texts over an overlay of the field's variable.
#include "entry_checks.h"

#include <cctype>

#include "expression.h"
#include "fault.h"

namespace qv {
namespace {

// The cast to unsigned char is needed because std::toupper is undefined for a negative char.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The field's variable as typed; every other name as the scope below has it.
class TypedValueScope final : public VariableScope {
 public:
  TypedValueScope(std::string_view name, Value typed, VariableScope* below)
      : name_(upper(name)), typed_(std::move(typed)), below_(below) {}
  // Both names are folded, so the overlay matches in any case. The pointer leads to this object's
  // own copy and is valid only while the scope lives.
  Value* find(std::string_view name) override {
    if (upper(name) == name_) return &typed_;
    return below_ ? below_->find(name) : nullptr;
  }

 private:
  std::string name_;
  Value typed_;
  VariableScope* below_;
};

}  // namespace

EntryCheck expression_check(std::string text, std::string variable, const ExpressionEnv& env) {
  // The closure owns its texts and a copy of env, but whatever env points to must outlive the
  // check.
  return [text = std::move(text), variable = std::move(variable), env](const Value& typed) {
    TypedValueScope scope(variable, typed, env.variables);
    // Compiled anew on each call, since the scope it is bound to lives only for that call.
    const Expression check = Expression::compile(text, *env.data, &scope, env.functions);
    return check.evaluate_condition();
  };
}

void add_entry(EntryRead& read, int row, int col, const std::string& name, const ExpressionEnv& env,
               const std::string& picture, const std::string& valid) {
  // This pointer is handed on to the entry list, so a missing name must stop here.
  Value* variable = env.variables ? env.variables->find(name) : nullptr;
  if (!variable) throw Fault(FaultKind::UnknownName, "Unknown variable " + upper(name));
  read.add(row, col, name, variable, picture,
           valid.empty() ? EntryCheck{} : expression_check(valid, name, env));
}

}  // namespace qv
