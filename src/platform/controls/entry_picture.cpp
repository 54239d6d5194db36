// entry_picture.cpp: parsing entry pictures.
#include "entry_picture.h"

#include <cctype>

namespace qv {

// Splits a picture into scroll width, upper-case flag and template, and tells which template
// characters are edit positions. Parsing moves one index from left to right: function letters up
// to the first blank, then the rest as the mask.
bool is_edit_slot(char c) {
  switch (c) {
    case '9':
    case '#':
    case 'X':
    case 'x':
    case 'A':
    case 'a':
    case 'N':
    case 'n':
    case '!':
    case 'L':
    case 'l':
    case 'Y':
    case 'y': return true;
    default: return false;
  }
}

EntryPicture EntryPicture::parse(std::string_view picture) {
  EntryPicture out;
  std::size_t i = 0;
  if (!picture.empty() && picture[0] == '@') {
    i = 1;
    while (i < picture.size() && picture[i] != ' ') {
      const char f = static_cast<char>(std::toupper(static_cast<unsigned char>(picture[i])));
      ++i;
      if (f == '!') {
        out.upper = true;
      } else if (f == 'S') {
        int n = 0;
        // The bound keeps n from overflowing: "@S1234567" stops at 12345, and the digits left over
        // are skipped as unknown function letters.
        while (i < picture.size() && std::isdigit(static_cast<unsigned char>(picture[i])) &&
               n < 10000)
          n = n * 10 + (picture[i++] - '0');
        out.scroll_width = n;
      }
    }
    if (i < picture.size()) ++i;  // the blank before the template
  }
  out.mask = std::string(picture.substr(i));
  return out;
}

}  // namespace qv
