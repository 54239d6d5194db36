// colour_text.cpp: parsing colour pairs.
#include "colour_text.h"

namespace qv {

namespace {

// Turns colour texts into attribute bytes: parse_colour_text splits at the commas and hands the
// first two pairs to parse_colour_pair, which gathers the bits by way of colour_letter and falls
// back on the attribute in force for a blank pair.
int colour_letter(char c) {
  switch (c) {
    case 'n': return 0;
    case 'b': return 1;
    case 'g': return 2;
    case 'r': return 4;
    case 'w': return 7;
    default: return -1;
  }
}

bool only_blanks(std::string_view s) {
  for (char c : s)
    if (c != ' ') return false;
  return true;
}

}  // namespace

std::uint8_t parse_colour_pair(std::string_view pair, std::uint8_t base) {
  if (only_blanks(pair)) return base;
  int fg = 0, bg = 0, bright = 0, blink = 0;
  bool background = false;
  for (char raw : pair) {
    const char c = (raw >= 'A' && raw <= 'Z') ? static_cast<char>(raw - 'A' + 'a') : raw;
    if (c == '/') {
      background = true;
    } else if (c == '+') {
      bright = 8;
    } else if (c == '*') {
      blink = 0x80;
    } else if (const int v = colour_letter(c); v >= 0) {
      (background ? bg : fg) |= v;
    }
  }
  // "gr+/b" gives 6 with 8 for the plus and 1 shifted to 0x10, so 0x1E; base adds no bits to a
  // pair that isn't blank.
  return static_cast<std::uint8_t>(blink | (bg << 4) | fg | bright);
}

ColourSetting parse_colour_text(std::string_view text, ColourSetting base) {
  const auto comma = text.find(',');
  const std::string_view first = text.substr(0, comma);
  base.standard = parse_colour_pair(first, base.standard);
  if (comma != std::string_view::npos) {
    std::string_view rest = text.substr(comma + 1);
    // The second find cuts off a third pair and whatever follows it.
    base.enhanced = parse_colour_pair(rest.substr(0, rest.find(',')), base.enhanced);
  }
  return base;
}

}  // namespace qv
