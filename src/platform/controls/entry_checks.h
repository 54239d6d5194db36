// entry_checks.h: validation texts of entry fields, evaluated by the expression language.
//
// A field written with a validation text such as "(AT('.',COPYFILE)=0)" is checked when the
// user tries to leave it: the text is compiled against the current work area and evaluated
// with the field's variable seen under its own name as the value typed, while every other
// name resolves as usual (fields of the current area first, then the scope's variables).
//
// Invariants:
//  1. The stored variable is not touched by a check: the typed value is seen through an
//     overlay scope that lives only during the evaluation.
//  2. A text that cannot be compiled or evaluated, or whose value is not logical, is a Fault
//     (the engine's error line shows it); a check never turns a fault into a refusal.
#pragma once

#include <string>

#include "browse_control.h"
#include "entry_read.h"

namespace qv {

EntryCheck expression_check(std::string text, std::string variable, const ExpressionEnv& env);

// Places a field over the scope's variable `name` (a Fault when there is none), with an
// optional picture and validation text.
void add_entry(EntryRead& read, int row, int col, const std::string& name, const ExpressionEnv& env,
               const std::string& picture = {}, const std::string& valid = {});

}  // namespace qv
