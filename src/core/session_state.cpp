// session_state.cpp: name lookup of the session's variables for expressions.
#include "session_state.h"

namespace qv {

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

Value* SessionScope::find(std::string_view name) {
  const std::string key = upper(name);
  if (key == "TRUEVALUE") return &state_->TRUEVALUE;
  if (key == "TRUE") return &state_->TRUE;
  auto it = state_->named.find(key);
  return it == state_->named.end() ? nullptr : &it->second;
}

}  // namespace qv
