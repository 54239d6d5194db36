// colour_override.cpp: the override attribute of RESTBOX.
#include "colour_override.h"

namespace qv {

// Folds the characters before the first comma into one byte by OR, so repeated letters add up and
// order matters only around the slash: "GR+/B,W" gives 2 | 4 | 8 | 16 = 0x1E. A leading comma
// leaves nothing to read and yields 0, not nullopt.
std::optional<std::uint8_t> parse_colour_override(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int attr = 0;
  bool background = false;
  for (char raw : text.substr(0, text.find(','))) {
    const char c = (raw >= 'A' && raw <= 'Z') ? static_cast<char>(raw - 'A' + 'a') : raw;
    int fg = -1;
    switch (c) {
      case 'n': fg = 0; break;
      case 'b': fg = 1; break;
      case 'g': fg = 2; break;
      case 'r': fg = 4; break;
      case 'w': fg = 7; break;
      case '+':
        if (!background) attr |= 8;
        continue;
      case '*':
        if (!background) attr |= 128;
        continue;
      case '/': background = true; continue;
      default: return std::nullopt;
    }
    attr |= background ? fg << 4 : fg;
  }
  return static_cast<std::uint8_t>(attr);
}

}  // namespace qv
