// expr_flat.h: a condition compiled a second time, into a flat program over raw record bytes.
//
// When a whole condition is built only of shapes that read a field's bytes where they lie
// (a character field against a constant text, a numeric field against a number, a constant
// text in a character field or in UPPER of one, YEAR/MONTH/DAY of a date field against a
// number, a logical field, joined by .AND. .OR. .NOT.), the tree also yields a FlatProgram:
// a list of small ops run in postfix order over the bytes of the current record, with no
// virtual call per op and no allocation.
// Invariants:
//  1. run() gives exactly the truth value the tree gives, or says it cannot (false): when
//     the context has no raw bytes for the area (end of file, an engine without them), when
//     the record is shorter than the fields need, or when a byte pattern is one whose value
//     the op does not decide exactly (a number that exact_number does not read). The caller then
//     evaluates the tree, which gives the result or the fault.
//  2. No op has side effects, so evaluating both sides of .AND./.OR. holds trivially; the
//     shapes never include a call of a registered function.
//  3. All fields of one program lie in one work area; the offsets are those the context
//     gave when the text was compiled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expr_context.h"
#include "expr_tree.h"

namespace qv {

struct FlatOp {
  enum Kind : std::uint8_t {
    Text,
    Number,
    Contains,
    ContainsUpper,
    DatePart,
    Logical,
    And,
    Or,
    Not
  };
  Kind kind = And;
  BinaryOp op = BinaryOp::Equal;
  std::uint8_t part = 0;  // DatePart: 0 year, 1 month, 2 day
  bool word_test = false;  // Text: = or <> against 1..8 bytes, tested as one word
  std::uint32_t offset = 0;  // of the field's bytes in the raw record
  std::uint32_t width = 0;
  double number = 0;  // Number and DatePart: the constant
  std::uint64_t word = 0, mask = 0;
  std::string text;  // Text and Contains: the constant
};

class FlatProgram {
 public:
  bool empty() const { return ops_.empty(); }
  // Invariant 1: true with `result` set, or false when the tree must decide.
  bool run(DataContext& data, bool& result) const;

 private:
  friend class FlatBuilder;
  std::vector<FlatOp> ops_;
  int area_ = 0;
  std::size_t needed_ = 0;  // bytes the record must have
  mutable std::vector<unsigned char> stack_;  // sized when built; no allocation per run
};

// Collects the ops while the tree's nodes describe themselves (Node::flatten). Each add
// returns false when the field is not one the program can read in place.
class FlatBuilder {
 public:
  explicit FlatBuilder(DataContext& data) : data_(data) {}
  bool text_relation(BinaryOp op, const FieldRef& ref, const std::string& constant);
  bool number_relation(BinaryOp op, const FieldRef& ref, double constant);
  bool date_part_relation(BinaryOp op, const FieldRef& ref, int part, double constant);
  bool contains(const std::string& needle, const FieldRef& ref, bool upper);
  bool logical_field(const FieldRef& ref);
  void join(FlatOp::Kind kind);  // And, Or, Not over the results before it
  FlatProgram finish();

 private:
  bool place(FlatOp& op, const FieldRef& ref, char type);
  DataContext& data_;
  FlatProgram program_;
  bool have_area_ = false;
  int depth_ = 0, max_depth_ = 0;
};

}  // namespace qv
