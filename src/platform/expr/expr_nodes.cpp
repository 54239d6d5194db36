// expr_nodes.cpp: leaves, logical operators and calls of registered functions.
#include <algorithm>

#include "expr_flat.h"
#include "expr_tree.h"
#include "fault.h"

namespace qv {

// Builds and evaluates the leaves, the logical and sign operators and the calls of registered
// functions in an expression tree. The make functions for operators and calls work out a depth
// from their operands and have it checked before the node is created. Evaluation runs from the
// root down: eval returns a reference to a cell the node owns, overwritten by its next evaluation
// unless it is a constant, while test passes a bare truth value up. A condition can also describe
// itself through flatten, operands before operator, which gives the postfix order of the flat
// program.
void check_depth(int depth) {
  if (depth > kMaxDepth) throw Fault("Expression too complex");
}

// An argument without a node adds nothing, so a call with no arguments has depth 1 and one whose
// deepest argument has depth 3 has depth 4.
int depth_of(const std::vector<CallArgNode>& args) {
  int d = 0;
  for (const auto& a : args)
    if (a.node) d = std::max(d, a.node->depth);
  return d + 1;
}

namespace {

// There is no conversion to a truth value: a number or a text used as a condition faults.
bool logical_operand(const Cell& c) {
  if (!c.is(ValueType::Logical)) throw Fault(FaultKind::Type, "Type mismatch");
  return c.logical;
}

}  // namespace

bool Node::test(const Frame& frame) { return logical_operand(eval(frame)); }

namespace {

class Constant final : public Node {
 public:
  explicit Constant(Cell v) : value_(std::move(v)) {}
  const Cell& eval(const Frame&) override { return value_; }
  const Cell* constant() const override { return &value_; }

 private:
  Cell value_;
};

class FieldNode final : public Node {
 public:
  FieldNode(FieldRef ref, FieldShape shape) : ref_(ref), shape_(shape) {}
  // The shape fixed at construction picks the accessor, so character, numeric and date fields
  // avoid the general field_value call. Logical and memo fields take the default branch.
  const Cell& eval(const Frame& f) override {
    switch (shape_.type) {
      case ValueType::Character: out_.set_text(f.data->field_text(ref_, scratch_)); break;
      case ValueType::Numeric:
        out_.set_number(f.data->field_number(ref_), shape_.width, shape_.decimals);
        break;
      case ValueType::Date: out_.set_date(f.data->field_date(ref_)); break;
      default: out_.assign(f.data->field_value(ref_)); break;
    }
    return out_;
  }
  const FieldRef* field(FieldShape& shape) const override {
    shape = shape_;
    return &ref_;
  }
  // A bare field is a condition only when it is logical; for other types the false result leaves
  // the decision to the tree.
  bool flatten(FlatBuilder& b) const override {
    return shape_.type == ValueType::Logical && b.logical_field(ref_);
  }

 private:
  FieldRef ref_;
  FieldShape shape_;
  std::string scratch_;
  Cell out_;
};

class VariableNode final : public Node {
 public:
  explicit VariableNode(std::string name) : name_(std::move(name)) {}
  const Cell& eval(const Frame& f) override {
    // Looked up by name on every evaluation, so a variable changed between two records is seen. A
    // frame without a scope faults like an unknown name.
    const Value* v = f.variables ? f.variables->find(name_) : nullptr;
    if (!v) throw UnknownNameFault("variable", name_);
    out_.assign(*v);
    return out_;
  }

 private:
  std::string name_;
  Cell out_;
};

// .AND. and .OR. evaluate both sides, always, left first: a counting function called in the
// right operand must run for every record whatever the left side gave.
class Logical final : public Node {
 public:
  Logical(bool is_and, NodePtr l, NodePtr r) : and_(is_and), l_(std::move(l)), r_(std::move(r)) {}
  const Cell& eval(const Frame& f) override {
    out_.set_logical(test(f));
    return out_;
  }
  bool test(const Frame& f) override {
    // Both results go into locals first; calling test inside && or || would skip the right side.
    const bool a = l_->test(f);
    const bool b = r_->test(f);
    return and_ ? (a && b) : (a || b);
  }
  // When the right side fails, the ops of the left may already be in the builder, so after a false
  // result its contents are not a usable program.
  bool flatten(FlatBuilder& b) const override {
    if (!l_->flatten(b) || !r_->flatten(b)) return false;
    b.join(and_ ? FlatOp::And : FlatOp::Or);
    return true;
  }

 private:
  bool and_;
  NodePtr l_, r_;
  Cell out_;
};

class Unary final : public Node {
 public:
  enum Kind { Not, Negate, Plus };
  Unary(Kind k, NodePtr operand) : kind_(k), operand_(std::move(operand)) {}
  const Cell& eval(const Frame& f) override {
    if (kind_ == Not) {
      out_.set_logical(!operand_->test(f));
      return out_;
    }
    const Cell& v = operand_->eval(f);
    if (!v.is(ValueType::Numeric)) throw Fault(FaultKind::Type, "Type mismatch");
    // The sign changes but width and decimals are those of the operand. Plus changes nothing, yet
    // still faults on an operand that is not numeric.
    out_.set_number(kind_ == Negate ? -v.number : v.number, v.width, v.decimals);
    return out_;
  }
  bool test(const Frame& f) override {
    if (kind_ == Not) return !operand_->test(f);
    // Negate and Plus give a numeric cell, so using one as a condition ends in a type mismatch.
    return Node::test(f);
  }
  bool flatten(FlatBuilder& b) const override {
    if (kind_ != Not || !operand_->flatten(b)) return false;
    b.join(FlatOp::Not);
    return true;
  }

 private:
  Kind kind_;
  NodePtr operand_;
  Cell out_;
};

class NativeCall final : public Node {
 public:
  NativeCall(std::string name, const NativeFunction* fn, std::vector<CallArgNode> args)
      : name_(std::move(name)), fn_(fn), args_(std::move(args)) {}
  const Cell& eval(const Frame& f) override {
    // Clearing keeps the vector's capacity, so later records reuse it.
    call_.clear();
    for (auto& a : args_) {
      // A reference name takes precedence over a node. The function receives the variable's own
      // address and can assign to it.
      if (!a.reference.empty()) {
        Value* target = f.variables ? f.variables->find(a.reference) : nullptr;
        if (!target) throw UnknownNameFault("variable", a.reference);
        call_.push_back(CallArg::reference(target));
      } else if (a.node) {
        call_.push_back(CallArg::plain(a.node->eval(f).to_value()));
      } else {
        // An omitted argument keeps its place, so the ones after it do not shift.
        call_.push_back(CallArg::absent());
      }
    }
    out_.assign((*fn_)(std::span<CallArg>(call_)));
    return out_;
  }

 private:
  std::string name_;
  // Not owned: the registered function must outlive the tree.
  const NativeFunction* fn_;
  std::vector<CallArgNode> args_;
  std::vector<CallArg> call_;
  Cell out_;
};

template <class T, class... A>
NodePtr node_of_depth(int depth, A&&... a) {
  // Checked before the node exists, which bounds how deep the recursive calls of eval, test and
  // flatten can go.
  check_depth(depth);
  auto n = std::make_unique<T>(std::forward<A>(a)...);
  n->depth = depth;
  return n;
}

}  // namespace

NodePtr make_constant(Cell value) { return std::make_unique<Constant>(std::move(value)); }
NodePtr make_field(FieldRef ref, FieldShape shape) {
  return std::make_unique<FieldNode>(ref, shape);
}
NodePtr make_variable(std::string name) { return std::make_unique<VariableNode>(std::move(name)); }

// Both operands must be present, as their depths are read here: 2 and 5 give 6.
NodePtr make_and(NodePtr l, NodePtr r) {
  const int d = std::max(l->depth, r->depth) + 1;
  return node_of_depth<Logical>(d, true, std::move(l), std::move(r));
}
NodePtr make_or(NodePtr l, NodePtr r) {
  const int d = std::max(l->depth, r->depth) + 1;
  return node_of_depth<Logical>(d, false, std::move(l), std::move(r));
}
NodePtr make_not(NodePtr v) {
  const int d = v->depth + 1;
  return node_of_depth<Unary>(d, Unary::Not, std::move(v));
}
NodePtr make_negate(NodePtr v) {
  const int d = v->depth + 1;
  return node_of_depth<Unary>(d, Unary::Negate, std::move(v));
}
NodePtr make_plus(NodePtr v) {
  const int d = v->depth + 1;
  return node_of_depth<Unary>(d, Unary::Plus, std::move(v));
}

NodePtr make_native_call(std::string name, const NativeFunction* fn,
                         std::vector<CallArgNode> args) {
  const int d = depth_of(args);
  return node_of_depth<NativeCall>(d, std::move(name), fn, std::move(args));
}

}  // namespace qv
