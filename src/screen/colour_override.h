// colour_override.h: the colour text that RESTBOX paints every restored cell with.
//
// Only the first pair counts (the text is read up to its first comma), in lower case:
//
//   | Character | Foreground (before "/") | Background (after a "/") |
//   |-----------|-------------------------|--------------------------|
//   | n         | 0                       | 0                        |
//   | b         | 1                       | 16                       |
//   | g         | 2                       | 32                       |
//   | r         | 4                       | 64                       |
//   | w         | 7                       | 112                      |
//   | +         | 8 (intensity)           | accepted, no effect      |
//   | *         | 128 (blink)             | accepted, no effect      |
//   | /         | starts the background   | background continues     |
//
// Values add by bitwise OR. Any other character, a blank included, makes the text invalid;
// so does an empty text. Note that "+" on the background does not brighten the foreground
// here, unlike the console's colour setting.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

std::optional<std::uint8_t> parse_colour_override(std::string_view text);

}  // namespace qv
