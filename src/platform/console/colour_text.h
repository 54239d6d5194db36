// colour_text.h: colour texts such as "gr+/b,w+/r" turned into attribute bytes.
//
// A colour text is a list of pairs separated by commas; the first pair is the standard colour
// (ordinary output, boxes, clears), the second the enhanced colour (entry fields, the
// highlighted bar). A pair is foreground "/" background, each a run of these marks:
//
//   | Mark | Foreground side        | Background side                          |
//   |------|------------------------|------------------------------------------|
//   | n    | 0 black                | 0                                        |
//   | b    | 1 blue                 | 1                                        |
//   | g    | 2 green                | 2                                        |
//   | r    | 4 red                  | 4                                        |
//   | w    | 7 white                | 7                                        |
//   | +    | intensity (bit 3)      | intensity of the foreground (bit 3)      |
//   | *    | blink (bit 7)          | blink (bit 7)                            |
//
// Letters add by OR, so "gr" is brown (6), and upper case counts as lower case.
// Invariants:
//  1. attribute = blink << 7 | background << 4 | foreground, as the adapter reads it.
//  2. A pair left empty, or missing, keeps the attribute it had before; other characters
//     (blanks included) are ignored, so a setting never fails.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

struct ColourSetting {
  std::uint8_t standard = 0x07;
  std::uint8_t enhanced = 0x70;
};

// Applies `text` over `base` (the setting in force), pair by pair.
ColourSetting parse_colour_text(std::string_view text, ColourSetting base = {});
// One pair such as "gr+/b" over `base`; `base` back when the pair is empty.
std::uint8_t parse_colour_pair(std::string_view pair, std::uint8_t base);

}  // namespace qv
