// screen_code_page.cpp: the byte maps between a table's code page and the screen's.
#include "screen_code_page.h"

#include <map>
#include <memory>

#include "code_page.h"

namespace qv {
namespace {

// The one byte of `to` for byte `b` of `from`, or -1 when `to` has no such character.
int convert_byte(const CodePage& from, const CodePage& to, unsigned char b) {
  const std::string utf8 = from.to_utf8(std::string(1, static_cast<char>(b)));
  const std::optional<std::string> out = to.from_utf8(utf8);
  if (!out || out->size() != 1) return -1;
  return static_cast<unsigned char>((*out)[0]);
}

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

const ScreenCodePage& ScreenCodePage::of(int code_page) {
  static std::map<int, std::unique_ptr<ScreenCodePage>> made;
  auto& slot = made[code_page];
  if (!slot) slot.reset(new ScreenCodePage(code_page));
  return *slot;
}

ScreenCodePage::ScreenCodePage(int code_page) : code_page_(code_page) {
  for (int b = 0; b < 256; ++b) { to_screen_[b] = static_cast<unsigned char>(b); }
  const CodePage table(code_page);
  for (int b = 0; b < 256; ++b)
    letters_[b] = only_letter(table.to_utf8(std::string(1, static_cast<char>(b))));
  if (identity()) return;
  const CodePage screen(kScreen);
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const int shown = convert_byte(table, screen, byte);
    to_screen_[b] = shown >= 0 ? static_cast<unsigned char>(shown) : kStandIn;
  }
}

std::optional<unsigned char> ScreenCodePage::byte_of(char32_t letter) const {
  if (letter == 0) return std::nullopt;
  for (int b = 0; b < 256; ++b)
    if (letters_[b] == letter) return static_cast<unsigned char>(b);
  return std::nullopt;
}

std::string ScreenCodePage::to_screen(std::string_view table_text) const {
  std::string out(table_text);
  if (identity()) return out;
  for (char& c : out) c = static_cast<char>(to_screen_[static_cast<unsigned char>(c)]);
  return out;
}

}  // namespace qv
