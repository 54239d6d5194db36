// call_args.h: the arguments of a call to a function registered by name.
//
// The system's own functions (box save and restore, cursor control, ...) are called like the
// platform's functions with dynamically typed arguments, and pick the form of a call from the
// number and types of its arguments. A CallArg carries what they need to see.
// Invariants:
//  1. An absent argument (a position left empty, or past the last one given) has no type.
//  2. An argument passed by reference has the type '&' for signature matching (it matches no
//     plain type), and `target` points at the variable it names.
//  3. A function returns an undefined Value when it returns nothing.
#pragma once

#include <functional>
#include <span>

#include "value.h"

namespace qv {

struct CallArg {
  enum class Kind { Absent, Plain, Reference };
  Kind kind = Kind::Absent;
  Value value;  // the argument's value; for a reference, the variable's value
  Value* target = nullptr;  // the variable behind a reference

  static CallArg absent() { return {}; }
  static CallArg plain(Value v) { return {Kind::Plain, std::move(v), nullptr}; }
  static CallArg reference(Value* variable) { return {Kind::Reference, *variable, variable}; }

  // 'C', 'N', 'L', 'D', 'M' for a plain value, ' ' when absent, '&' for a reference.
  char type_code() const {
    if (kind == Kind::Absent) return ' ';
    if (kind == Kind::Reference) return '&';
    return value.type_letter();
  }
};

// The type codes of the first `count` positions ("NNNNL", "  " for absent ones).
inline std::string signature_of(std::span<const CallArg> args, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) s += i < args.size() ? args[i].type_code() : ' ';
  return s;
}

using NativeFunction = std::function<Value(std::span<CallArg> args)>;

}  // namespace qv
