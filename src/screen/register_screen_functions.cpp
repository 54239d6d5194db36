// register_screen_functions.cpp: the screen functions under their names.
#include "screen_functions.h"

namespace qv {

// The lambdas copy a pointer to the console, so they outlive this function but not the console.
// Each passes its arguments on unchecked, leaving the type tests to the function called; ISCOLOR
// ignores its arguments.
void register_screen_functions(FunctionRegistry& registry, Console& console) {
  Console* c = &console;
  registry.add("SAVEBOX", [c](std::span<CallArg> a) { return SAVEBOX(*c, a); });
  registry.add("RESTBOX", [c](std::span<CallArg> a) { return RESTBOX(*c, a); });
  registry.add("CURSOR", [c](std::span<CallArg> a) { return CURSOR(*c, a); });
  registry.add("DRAWBOX", [c](std::span<CallArg> a) { return DRAWBOX(*c, a); });
  registry.add("CHRCOUNT", [](std::span<CallArg> a) { return CHRCOUNT(a); });
  registry.add("ISCOLOR", [c](std::span<CallArg>) { return Value::logical(c->is_colour()); });
}

}  // namespace qv
