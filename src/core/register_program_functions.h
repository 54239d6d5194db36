// register_program_functions.h: the functions that expressions of this program may call
// by name beyond the built-in ones (the screen functions, and the program's own).
#pragma once

namespace qv {

struct Program;

void register_program_functions(Program& p);

}  // namespace qv
