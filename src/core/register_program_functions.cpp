// register_program_functions.cpp: names added to the program's function registry.
#include "register_program_functions.h"

#include "quorvel_program.h"
#include "screen_functions.h"

namespace qv {

void register_program_functions(Program& p) { register_screen_functions(p.functions, p.console); }

}  // namespace qv
