// screen_code_page.cpp: the letters of a table's code page, through iconv.
#include "screen_code_page.h"

#include <map>
#include <memory>

#include "code_page.h"

namespace qv {
namespace {

// The one character of `utf8`, 0 when it is empty or holds more than one.
char32_t only_letter(const std::string& utf8) {
  if (utf8.empty()) return 0;
  const auto b = static_cast<unsigned char>(utf8[0]);
  const std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  if (utf8.size() != len) return 0;
  char32_t cp = len == 1 ? b : len == 4 ? b & 0x07u : len == 3 ? b & 0x0Fu : b & 0x1Fu;
  for (std::size_t i = 1; i < len; ++i)
    cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3Fu);
  return cp == 0xFFFD ? 0 : cp;  // iconv's replacement: the page has no such byte
}

}  // namespace

// Each code page's maps are built on first use and kept in the static map, so the returned
// reference stays valid for later calls. If the constructor throws, the slot stays null and the
// next call tries again.
const ScreenCodePage& ScreenCodePage::of(int code_page) {
  static std::map<int, std::unique_ptr<ScreenCodePage>> made;
  auto& slot = made[code_page];
  if (!slot) slot.reset(new ScreenCodePage(code_page));
  return *slot;
}

ScreenCodePage::ScreenCodePage(int code_page) : code_page_(code_page) {
  const CodePage table(code_page);
  for (int b = 0; b < 256; ++b)
    letters_[b] = only_letter(table.to_utf8(std::string(1, static_cast<char>(b))));
}

std::optional<unsigned char> ScreenCodePage::byte_of(char32_t letter) const {
  if (letter == 0) return std::nullopt;
  for (int b = 0; b < 256; ++b)
    if (letters_[b] == letter) return static_cast<unsigned char>(b);
  return std::nullopt;
}

}  // namespace qv
