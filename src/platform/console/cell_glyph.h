// cell_glyph.h: the character a back end shows for a cell of display memory, and a typed
// character as a byte of a field's code page.
//
// A cell holds a character byte and the code page it was drawn in (video_adapter.h, the page
// plane). The glyph is the byte's character in that page, as a PC with that page's font
// loaded for the cell would show it:
//
//   | Byte            | Page 437                | Any other page                        |
//   |-----------------|-------------------------|---------------------------------------|
//   | 0..31, 127      | the adapter's symbols   | the same symbols (cp437.h)             |
//   | 32..126         | ASCII                   | ASCII                                 |
//   | 128..255        | cp437.h                 | the page's letter; a small square      |
//   |                 |                         | where the page has no character        |
// Invariants:
//  1. A cell of page 437 shows exactly what cp437_to_unicode gives: frames and lines are
//     the same whatever other pages are on the screen.
//  2. A byte of another page shows the character that page's table text holds there, so a
//     cell drawn from table text comes back out as the text's letter.
//  3. key_in_code_page leaves every key that is no character (32..255 but 127, or a
//     K_LETTER code) as it is; a character becomes the byte that shows it in `code_page`,
//     so key_in_code_page(k, 437) == k for k in 32..255. A character the page has no byte
//     for gives nothing.
#pragma once

#include <cstdint>
#include <optional>

namespace qv {

char32_t cell_glyph(std::uint8_t byte, std::uint16_t code_page);
std::optional<int> key_in_code_page(int key, int code_page);

}  // namespace qv
