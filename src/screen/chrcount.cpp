// chrcount.cpp: CHRCOUNT, how often the first character of one text occurs in another.
//
// Exactly two character (or memo) arguments, else -1. The count compares bytes, letter case
// included, and stops at the first byte of value 0 in the text; an empty first argument
// counts nothing.
#include "screen_arguments.h"
#include "screen_functions.h"

namespace qv {

Value CHRCOUNT(std::span<CallArg> args) {
  if (args.size() != 2 || screen_type_code(args, 0) != 'C' || screen_type_code(args, 1) != 'C')
    return Value::number(-1);
  return Value::number(CHRCOUNT(args[0].value.text(), args[1].value.text()));
}

int CHRCOUNT(std::string_view character, std::string_view text) {
  if (character.empty()) return 0;
  const char wanted = character[0];
  if (wanted == '\0') return 0;
  int count = 0;
  for (char c : text) {
    if (c == '\0') break;
    if (c == wanted) ++count;
  }
  return count;
}

}  // namespace qv
