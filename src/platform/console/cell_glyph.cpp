// cell_glyph.cpp: a cell's byte in its code page as a Unicode character.
#include "cell_glyph.h"

#include "cp437.h"
#include "keys.h"
#include "screen_code_page.h"

namespace qv {

char32_t cell_glyph(std::uint8_t byte, std::uint16_t code_page) {
  if (code_page == ScreenCodePage::kScreen || byte < 0x20 || byte == 0x7F)
    return cp437_to_unicode(byte);
  const char32_t letter = ScreenCodePage::of(code_page).letter(byte);
  return letter != 0 ? letter : cp437_to_unicode(ScreenCodePage::kStandIn);
}

std::optional<int> key_in_code_page(int key, int code_page) {
  const bool character = is_letter_key(key) || (key >= 32 && key <= 255 && key != 127);
  if (!character || (key < 128 && !is_letter_key(key))) return key;  // ASCII is every page's
  if (code_page == ScreenCodePage::kScreen && !is_letter_key(key)) return key;
  const char32_t letter = is_letter_key(key) ? static_cast<char32_t>(key - K_LETTER)
                                             : cp437_to_unicode(static_cast<std::uint8_t>(key));
  const std::optional<unsigned char> byte = ScreenCodePage::of(code_page).byte_of(letter);
  if (!byte) return std::nullopt;
  return *byte;
}

}  // namespace qv
