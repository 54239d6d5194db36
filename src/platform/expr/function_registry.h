// function_registry.h: functions that upper layers add to the expression language by name.
//
// The screen functions and the program's own functions (a record counter, a date helper) are
// registered here and called from expressions like the built-in ones.
// Invariants:
//  1. Names are kept upper-cased; lookup is without regard to case.
//  2. A registered function gets every argument of the call, absent ones included, as
//     CallArgs (call_args.h) and returns an undefined Value when it returns nothing.
//  3. A name registered again replaces the earlier function.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "call_args.h"

namespace qv {

// A name as the language keeps it: ASCII letters upper-cased, every other byte as it is.
inline std::string to_upper_name(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

class FunctionRegistry {
 public:
  void add(std::string_view name, NativeFunction fn) {
    functions_[to_upper_name(name)] = std::move(fn);
  }
  const NativeFunction* find(std::string_view name) const {
    auto it = functions_.find(to_upper_name(name));
    return it == functions_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, NativeFunction, std::less<>> functions_;
};

}  // namespace qv
