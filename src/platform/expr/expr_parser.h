// expr_parser.h: text to tree, by recursive descent over the dBase precedence levels.
//
//   lowest   .OR.
//            .AND.
//            .NOT.  !                    (prefix)
//            = == <> # != < > <= >= $    (left to right)
//            + -
//            * / %
//            ** ^                        (left to right)
//            + -                         (prefix)
//   highest  literals, names, alias->name, calls, ( )
//
// Invariants:
//  1. Names are resolved here, once: a name is a field of the current work area if the
//     DataContext knows it, otherwise a variable looked up at every evaluation. M->name and
//     MEMVAR->name are variables only, FIELD->name a field only, alias->name a field of the
//     area the alias names (an unknown one faults with "Unknown field ALIAS->NAME").
//  2. Names of fields and variables are upper-cased and cut to their 10 significant
//     characters; function names are upper-cased. A registered function of a name hides the
//     built-in one of that name.
//  3. Nesting (parentheses, calls, prefix operators) deeper than kMaxNesting faults with
//     "Expression too complex" before the stack could run short.
#pragma once

#include <string_view>

#include "expr_tree.h"

namespace qv {

inline constexpr int kMaxNesting = 100;

// Compiles a whole text; faults "Empty expression" for a blank one, "Syntax error at N"
// (the 1-based column) for anything that does not parse, "Unknown function NAME".
NodePtr parse_expression(std::string_view text, DataContext& data,
                         const FunctionRegistry* functions);

}  // namespace qv
