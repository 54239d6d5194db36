// session_state.cpp: the file slots by number, and name lookup of the session's variables
// for expressions.
#include "session_state.h"

#include <string>
#include <utility>

#include "fault.h"

namespace qv {

namespace {

// Folds only the ASCII letters a to z, so "true" becomes "TRUE"; bytes above 127 pass unchanged,
// whatever the locale.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

// as_const picks the const overload, which does the range check; without it this function would
// call itself without end. Casting the const away again is sound because the object is not const
// here.
FileSlot& SessionState::slot(int n) { return const_cast<FileSlot&>(std::as_const(*this).slot(n)); }

const FileSlot& SessionState::slot(int n) const {
  // The check comes before the subtraction and cast below: slot 0 would otherwise turn into a huge
  // unsigned index.
  if (n < 1 || n > kSlots) throw Fault("file slot " + std::to_string(n) + " out of range");
  return slots_[static_cast<std::size_t>(n - 1)];
}

ValueArray SessionState::file_pick_list() const {
  ValueArray list(kSlots);
  // List positions equal slot numbers, so a choice made from the list can be used directly as a
  // slot. A free slot gets one blank because an empty element would end the chooser's list: with
  // slot 2 free, slots 3 to 5 would not be shown.
  for (int n = 1; n <= kSlots; ++n)
    list[n] = Value::character(slot_free(n) ? std::string(" ") : file_pick(n));
  return list;
}

// The two fixed variables are tried first, so an entry of the same name in `named` is never
// reached. Only the name sought is folded, so keys in `named` must be stored in upper case. The
// result points into the session itself, and an unknown name gives nullptr.
Value* SessionScope::find(std::string_view name) {
  const std::string key = upper(name);
  if (key == "TRUEVALUE") return &state_->TRUEVALUE;
  if (key == "TRUE") return &state_->TRUE;
  auto it = state_->named.find(key);
  return it == state_->named.end() ? nullptr : &it->second;
}

}  // namespace qv
