// expr_operators.h: the rules of the binary operators on their operand types.
//
//   operator        operands                      result
//   + -             N N                           N  (decimals: the larger of the two)
//   +               C C                           C  (joined)
//   -               C C                           C  (joined; the left side's trailing
//                                                     blanks move to the end)
//   + -             D N, (+ only) N D             D  (days added or taken away)
//   -               D D                           N  (days between; 0 if either is empty)
//   *               N N                           N  (decimals: the sum of the two)
//   / ** ^          N N                           N  (decimals: the larger, at least 2)
//   %               N N                           N  (the remainder, sign of the left side)
//   = <> # != < > <= >=   C C, N N, D D, L L      L
//   ==              same                          L  (texts: exactly equal)
//   $               C C                           L  (left side contained in right side)
//
// Invariants:
//  1. Texts compare byte by byte as unsigned characters, over the right side's length only
//     (compare_text): 'SMITH     ' = 'SMITH' is true, 'SMI' = 'SMITH' is false, and any
//     text = '' is true. == alone compares the whole texts.
//  2. Numbers are equal when they differ by less than a relative 1e-12, so that 0.1 + 0.2
//     = 0.3 as in decimal arithmetic; the other comparisons follow from the same test.
//  3. Any other pairing of types faults with "Type mismatch"; / and % by zero fault with
//     "Division by zero"; an infinite result faults with "Numeric overflow".
#pragma once

#include <algorithm>
#include <cmath>
#include <string_view>

#include "expr_cell.h"
#include "expr_tree.h"

namespace qv {

// <0, 0, >0: `left` against `right` over the length of `right`.
int compare_text(std::string_view left, std::string_view right);
// The same sign rule for two numbers under the tolerance of invariant 2. Inline, as the
// per-record comparisons of a condition call it once a record. Written without branches:
// the outcome over a table's records is unpredictable.
inline int compare_numbers(double a, double b) {
  const double scale = std::max(std::fabs(a), std::fabs(b));
  const int apart = !(std::fabs(a - b) <= scale * 1e-12);
  return apart * (static_cast<int>(a > b) - static_cast<int>(a < b));
}

// Whether a relation holds for a comparison result `c` (negative, zero, positive).
inline bool holds(BinaryOp op, int c) {
  switch (op) {
    case BinaryOp::Equal:
    case BinaryOp::Exact: return c == 0;
    case BinaryOp::NotEqual: return c != 0;
    case BinaryOp::Less: return c < 0;
    case BinaryOp::Greater: return c > 0;
    case BinaryOp::LessEq: return c <= 0;
    default: return c >= 0;
  }
}

// Applies `op` to evaluated operands (used by the operator nodes and by the tests).
void apply_binary(BinaryOp op, const Cell& a, const Cell& b, Cell& out);

}  // namespace qv
