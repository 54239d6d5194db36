// cursor_function.cpp: CURSOR, the shape and visibility of the hardware cursor.
//
//   | Keyword | Mode 7 (start, end) | Other modes (start, end) |
//   |---------|---------------------|--------------------------|
//   | "std"   | 11, 12              | 6, 7                     |
//   | "off"   | 20h, 20h (hidden)   | 20h, 20h (hidden)        |
//   | "half"  | 7, 12               | 4, 7                     |
//   | "full"  | 0, 12               | 0, 7                     |
//
// No argument: true when the cursor is visible. One text: the keyword's shape (the whole
// text, any letter case). Two numbers: that shape, low eight bits of each. Anything else:
// nothing.
#include <cmath>
#include <string>

#include "screen_arguments.h"
#include "screen_functions.h"

namespace qv {

namespace {

struct Shape {
  const char* keyword;
  std::uint8_t mono_start, mono_end, colour_start, colour_end;
};

constexpr Shape kShapes[] = {
    {"std", 11, 12, 6, 7},
    {"off", 0x20, 0x20, 0x20, 0x20},
    {"half", 7, 12, 4, 7},
    {"full", 0, 12, 0, 7},
};

std::uint8_t low_byte(double v) {
  return static_cast<std::uint8_t>(static_cast<long long>(v) & 0xFF);
}

}  // namespace

Value CURSOR(Console& console, std::span<CallArg> args) {
  VideoAdapter& adapter = console.adapter();
  const auto state = adapter.get_video_state();
  const bool mono = state.mode == 7;
  switch (args.size()) {
    case 0: return Value::logical((adapter.get_cursor(state.page).start & 0x20) == 0);
    case 1: {
      if (screen_type_code(args, 0) != 'C') return {};
      std::string word = args[0].value.text();  // a working copy: the caller's text stays
      for (char& c : word)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      for (const Shape& s : kShapes)
        if (word == s.keyword) {
          adapter.set_cursor_shape(mono ? s.mono_start : s.colour_start,
                                   mono ? s.mono_end : s.colour_end);
          console.touched();
          break;
        }
      return {};
    }
    case 2:
      if (screen_type_code(args, 0) == 'N' && screen_type_code(args, 1) == 'N') {
        const double start = args[0].value.number(), end = args[1].value.number();
        if (std::isfinite(start) && std::isfinite(end) && std::abs(start) < 9e18 &&
            std::abs(end) < 9e18) {
          adapter.set_cursor_shape(low_byte(start), low_byte(end));
          console.touched();
        }
      }
      return {};
    default: return {};
  }
}

void CURSOR(Console& console, std::string_view keyword) {
  CallArg args[] = {CallArg::plain(Value::character(std::string(keyword)))};
  CURSOR(console, args);
}

bool CURSOR(Console& console) { return CURSOR(console, std::span<CallArg>()).logical_value(); }

}  // namespace qv
