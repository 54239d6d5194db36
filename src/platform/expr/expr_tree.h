// expr_tree.h: the compiled form of an expression, a tree of nodes evaluated per record.
//
// Invariants:
//  1. A node's eval returns a reference to a Cell that stays unchanged until that node is
//     evaluated again: its own result cell, or a constant.
//  2. A tree is never deeper than kMaxDepth nodes, so evaluating and destroying it cannot
//     run out of stack; the parser faults before building a deeper one.
//  3. Nodes hold no pointer into the text they were compiled from.
//  4. test(frame) is eval(frame) read as a logical: the same evaluation, the same faults
//     ("Type mismatch" for a result that is not logical). Nodes that yield a logical
//     override it to give the answer without filling a cell; the logical operators read
//     their operands through it.
//  5. flatten(builder) describes the node to a FlatBuilder (expr_flat.h) and returns true
//     only when the node and everything below it can be read in place; the default is false.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "expr_cell.h"
#include "expr_context.h"
#include "function_registry.h"

namespace qv {

inline constexpr int kMaxDepth = 400;

// What an evaluation sees: the caller's data, variables and registered functions.
struct Frame {
  DataContext* data = nullptr;
  VariableScope* variables = nullptr;
  const FunctionRegistry* functions = nullptr;
};

class FlatBuilder;

class Node {
 public:
  virtual ~Node() = default;
  virtual const Cell& eval(const Frame& frame) = 0;
  virtual bool test(const Frame& frame);
  // What the operator nodes look at to pick a shortcut for "field op constant".
  virtual const Cell* constant() const { return nullptr; }
  virtual const FieldRef* field(FieldShape& shape) const {
    (void)shape;
    return nullptr;
  }
  // UPPER of a character field: that field (the operators search its bytes in place).
  virtual const FieldRef* upper_of_field() const { return nullptr; }
  // YEAR (0), MONTH (1) or DAY (2) of a date field: that field and the part.
  virtual const FieldRef* date_part_of_field(int& part) const {
    (void)part;
    return nullptr;
  }
  virtual bool flatten(FlatBuilder& builder) const {
    (void)builder;
    return false;
  }
  int depth = 1;  // nodes on the longest path from here to a leaf
};

using NodePtr = std::unique_ptr<Node>;

enum class BinaryOp {
  Add,
  Subtract,
  Multiply,
  Divide,
  Modulo,
  Power,
  Equal,
  Exact,
  NotEqual,
  Less,
  Greater,
  LessEq,
  GreaterEq,
  Contained,
};

// Leaves.
NodePtr make_constant(Cell value);
NodePtr make_field(FieldRef ref, FieldShape shape);
NodePtr make_variable(std::string name);  // upper-cased; looked up at every evaluation

// Operators.
NodePtr make_binary(BinaryOp op, NodePtr left, NodePtr right);
NodePtr make_and(NodePtr left, NodePtr right);  // both sides always evaluated
NodePtr make_or(NodePtr left, NodePtr right);  // both sides always evaluated
NodePtr make_not(NodePtr operand);
NodePtr make_negate(NodePtr operand);
NodePtr make_plus(NodePtr operand);  // unary +: numbers only

// Calls. An absent argument is a null NodePtr; a by-reference argument is a variable node
// marked through `by_reference`.
struct CallArgNode {
  NodePtr node;  // null when the position is empty
  std::string reference;  // the variable's upper-cased name for @name, else empty
};
NodePtr make_native_call(std::string name, const NativeFunction* fn, std::vector<CallArgNode> args);

// Faults with "Expression too complex" when depth exceeds kMaxDepth.
void check_depth(int depth);
int depth_of(const std::vector<CallArgNode>& args);

}  // namespace qv
