// command_functions.cpp: the command folders' functions, registered for expressions.
#include "browse_commands.h"
#include "running_count.h"
#include "search_commands.h"

namespace qv {

void register_command_functions(Program& p) {
  register_running_count(p);
  register_search_functions(p);
}

}  // namespace qv
