// expr_builtins.h: the functions built into the expression language.
//
// Invariants:
//  1. A built-in is found by its upper-cased name; its argument count is checked when the
//     call is compiled, its argument types when it runs: both fault with
//     "Argument error: NAME".
//  2. Only IIF leaves an argument unevaluated (the branch not taken); every other built-in
//     gets all its arguments evaluated, left to right.
//  3. No built-in runs a program, opens a file or reaches the network; the only outside
//     state they read is the record state of the DataContext and today's date.
#pragma once

#include <string_view>
#include <vector>

#include "expr_tree.h"

namespace qv {

struct Builtin;
const Builtin* find_builtin(std::string_view upper_name);

// Checks the argument count against the built-in and builds its call node; an absent
// argument is a null NodePtr.
NodePtr make_builtin_call(const Builtin& fn, std::vector<NodePtr> args);

}  // namespace qv
