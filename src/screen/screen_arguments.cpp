// screen_arguments.cpp: argument types, signature rows and whole numbers.
#include "screen_arguments.h"

#include <climits>
#include <cmath>

namespace qv {

char screen_type_code(std::span<const CallArg> args, std::size_t i) {
  if (i >= args.size()) return ' ';
  const char t = args[i].type_code();
  return t == 'M' ? 'C' : t;
}

// Compares five positions only, so a sixth argument goes unnoticed. The first equal row wins, and
// callers branch on its index, so reordering rows changes their meaning.
int match_signature(std::span<const CallArg> args, std::initializer_list<std::string_view> rows) {
  if (args.empty()) return -1;
  char seen[5];
  for (std::size_t i = 0; i < 5; ++i) seen[i] = screen_type_code(args, i);
  int index = 0;
  for (std::string_view row : rows) {
    bool equal = true;
    for (std::size_t i = 0; i < 5 && equal; ++i) equal = seen[i] == (i < row.size() ? row[i] : ' ');
    if (equal) return index;
    ++index;
  }
  return -1;
}

std::optional<int> whole_number(const CallArg& arg) {
  if (arg.kind != CallArg::Kind::Plain || !arg.value.is_number()) return std::nullopt;
  const double t = std::trunc(arg.value.number());
  // The range test follows truncation, so 2147483647.9 is accepted as INT_MAX. NaN and infinities
  // must be refused before the cast, which is undefined for them.
  if (!std::isfinite(t) || t < INT_MIN || t > INT_MAX) return std::nullopt;
  return static_cast<int>(t);
}

}  // namespace qv
