// text_fold.cpp: the small forms of the letters and the fold tables of the code pages.
#include "text_fold.h"

#include <algorithm>
#include <map>
#include <memory>

#include "screen_code_page.h"

namespace qv {

// Builds, for a code page, a 256-entry map from each byte to its small letter's byte, and searches
// bytes through it. fold_table fills the map with small_letter, which works on Unicode values and
// returns anything it does not know unchanged. folded prepares the needle once; holds_folded then
// folds the searched text as it compares, without copying it.
char32_t small_letter(char32_t c) {
  const auto in = [c](char32_t from, char32_t to) { return c >= from && c <= to; };
  if (in(U'A', U'Z') || (in(0xC0, 0xDE) && c != 0xD7)) return c + 32;  // ASCII, Latin-1
  if (in(0x100, 0x137) || in(0x14A, 0x177)) return c | 1;  // Latin Extended-A pairs
  // Here the capitals are the odd values, so c | 1 would not do: 0x139 gives 0x13A, and 0x13A
  // stays.
  if (in(0x139, 0x148) || in(0x179, 0x17E)) return (c & 1) != 0 ? c + 1 : c;
  if (c == 0x178) return 0xFF;
  if (in(0x391, 0x3AB) && c != 0x3A2) return c + 32;  // Greek
  if (c == 0x386) return 0x3AC;
  if (in(0x388, 0x38A)) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (in(0x38E, 0x38F)) return c + 63;
  if (in(0x400, 0x40F)) return c + 80;  // Cyrillic
  if (in(0x410, 0x42F)) return c + 32;
  if (in(0x490, 0x4BF)) return c | 1;
  return c;
}

const FoldTable& fold_table(int code_page) {
  static std::map<int, std::unique_ptr<FoldTable>> tables;
  // The map owns each table through a pointer and drops none, so returned references stay valid as
  // pages are added.
  std::unique_ptr<FoldTable>& table = tables[code_page];
  if (!table) {
    table = std::make_unique<FoldTable>();
    const ScreenCodePage& page = ScreenCodePage::of(code_page);
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      (*table)[byte] = byte;
      if (const char32_t letter = page.letter(byte); letter != 0)
        if (const auto small = page.byte_of(small_letter(letter))) (*table)[byte] = *small;
    }
  }
  return *table;
}

std::string folded(std::string_view text, const FoldTable& fold) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(fold[static_cast<unsigned char>(c)]);
  return out;
}

bool holds_folded(std::string_view text, std::string_view folded_needle, const FoldTable& fold) {
  // Needed for an empty text, where std::search returns begin, which equals end, and would report
  // a miss.
  if (folded_needle.empty()) return true;
  const auto same = [&fold](char a, char b) {
    return fold[static_cast<unsigned char>(a)] == static_cast<unsigned char>(b);
  };
  return std::search(text.begin(), text.end(), folded_needle.begin(), folded_needle.end(), same) !=
         text.end();
}

}  // namespace qv
