// cp437.h: code page 437, the character set of the text adapter, to and from Unicode.
//
// The screen holds bytes of code page 437; a terminal shows Unicode. Bytes 1..31 and 127
// are the adapter's glyphs (smileys, arrows, the house), not control characters, and byte 0
// shows as a blank.
// Invariants:
//  1. cp437_to_unicode is defined for every byte and never returns a control character.
//  2. unicode_to_cp437(cp437_to_unicode(b)) == b for every byte b except 0 (which shows as
//     a blank, 32) and 255 (no-break space, which maps back to 255).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

char32_t cp437_to_unicode(std::uint8_t byte);
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point);
// A run of code page 437 bytes as UTF-8 text.
std::string cp437_to_utf8(std::string_view bytes);
void append_utf8(std::string& out, char32_t code_point);

}  // namespace qv
