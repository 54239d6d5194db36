// dialog_variable.h: a working variable of a dialog, created by name in the session scope so
// that an entry field's validation text can name it, and released when the dialog returns.
//
// Invariants:
//  1. The variable exists exactly while the object lives; its name is upper case.
//  2. The Value's address is stable while it lives (the session keeps named variables in a
//     node-based map), so an entry field may hold it across a read.
#pragma once

#include <string>

#include "session_state.h"

namespace qv {

class DialogVariable {
 public:
  DialogVariable(SessionState& S, std::string name, Value initial) : S_(S), name_(std::move(name)) {
    S_.named[name_] = std::move(initial);
  }
  ~DialogVariable() { S_.named.erase(name_); }
  DialogVariable(const DialogVariable&) = delete;
  DialogVariable& operator=(const DialogVariable&) = delete;

  const std::string& name() const { return name_; }
  Value& value() { return S_.named[name_]; }

 private:
  SessionState& S_;
  std::string name_;
};

}  // namespace qv
