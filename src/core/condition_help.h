// condition_help.h: CONDHELP, the box F1 shows in an entry that takes a condition (the
// locate, copy, append, delete and recall For and While) or an index key: how to write one,
// for the file the entry reads.
//
//   | Part       | What                                                                |
//   |------------|---------------------------------------------------------------------|
//   | title      | what is written, for which file (its name as the path ends)         |
//   | fields     | every field with its definition (C(12), N(8,2), D, L, M), three a   |
//   |            | row; past six rows the last place says how many more there are       |
//   | the rules  | condition: the comparisons, $, the joins, quotes; key: + STR DTOS    |
//   | examples   | built from the file's first fields of each type and the current     |
//   |            | record's values (a text that is not plain ASCII shown as 'TEXT')     |
// Invariants:
//  1. The box puts back exactly what it covered and leaves YELLOWRED current (as HELP).
//  2. Its wait honours no key binding, so F1 there closes it; it waits for a key.
//  3. Every example is an expression the entry accepts for that file.
#pragma once

#include <string>
#include <vector>

#include "quorvel_program.h"

namespace qv {

enum class HelpFor { Condition, IndexKey };

// The examples for the current area's file and record.
std::vector<std::string> help_examples(Program& p, HelpFor what);

void CONDHELP(Program& p, HelpFor what);

}  // namespace qv
