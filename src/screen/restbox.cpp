// restbox.cpp: RESTBOX, a box image back onto the screen.
//
//   | Row | Arguments   | Position            | Colour   | Access           |
//   |-----|-------------|---------------------|----------|------------------|
//   | 1   | N N C C L   | row, column given   | override | from the logical |
//   | 2   | N N C C     | row, column given   | override | direct           |
//   | 3   | N N C L     | row, column given   | as saved | from the logical |
//   | 4   | N N C       | row, column given   | as saved | direct           |
//   | 5   | C C L       | image header        | override | from the logical |
//   | 6   | C C         | image header        | override | direct           |
//   | 7   | C L         | image header        | as saved | from the logical |
//   | 8   | C           | image header        | as saved | direct           |
//
// The image is trusted no further than it is safe: one shorter than its header says, or a
// position from its header that lies off the screen, draws nothing; cells of the rectangle
// that would fall past row 24 or column 79 are left out rather than wrapped onto the next
// row or past the end of display memory.
#include <algorithm>
#include <optional>
#include <string>

#include "colour_override.h"
#include "screen_arguments.h"
#include "screen_functions.h"

namespace qv {

namespace {

struct Placement {
  int row = 0, col = 0, width = 0, height = 0;
  std::optional<std::uint8_t> colour;
  bool direct = true;
};

bool on_screen(int row, int col) { return row >= 0 && row <= 24 && col >= 0 && col <= 79; }

// Position, image, colour, access: each handler takes its arguments in order.
std::optional<Placement> read_arguments(std::span<CallArg> args, const std::string** image) {
  const int form = match_signature(
      args, {"NNCCL", "NNCC ", "NNCL ", "NNC  ", "CCL  ", "CC   ", "CL   ", "C    "});
  if (form < 0) return std::nullopt;
  Placement p;
  std::size_t next = 0;
  const bool given_position = form < 4;
  if (given_position) {
    const auto row = whole_number(args[0]), col = whole_number(args[1]);
    if (!row || !col || !on_screen(*row, *col)) return std::nullopt;
    p.row = *row;
    p.col = *col;
    next = 2;
  }
  const std::string& bytes = args[next++].value.text();
  if (bytes.size() < 4) return std::nullopt;
  p.width = static_cast<std::uint8_t>(bytes[2]);
  p.height = static_cast<std::uint8_t>(bytes[3]);
  if (bytes.size() < 4 + 2 * static_cast<std::size_t>(p.width) * p.height) return std::nullopt;
  if (!given_position) {
    p.col = static_cast<std::uint8_t>(bytes[0]) - 1;
    p.row = static_cast<std::uint8_t>(bytes[1]) - 1;
    if (!on_screen(p.row, p.col)) return std::nullopt;
  }
  const bool has_colour = form == 0 || form == 1 || form == 4 || form == 5;
  if (has_colour) {
    p.colour = parse_colour_override(args[next++].value.text());
    if (!p.colour) return std::nullopt;
  }
  const bool has_access = form == 0 || form == 2 || form == 4 || form == 6;
  if (has_access) p.direct = args[next].value.logical_value();
  *image = &bytes;
  return p;
}

}  // namespace

Value RESTBOX(Console& console, std::span<CallArg> args) {
  const std::string* image = nullptr;
  const auto p = read_arguments(args, &image);
  if (!p) return {};

  VideoAdapter& adapter = console.adapter();
  const auto state = adapter.get_video_state();
  const auto cell = [&](int r, int c) { return 4 + (r * p->width + c) * 2; };
  const int rows = std::min(p->height, 25 - p->row), cols = std::min(p->width, 80 - p->col);
  if (p->direct) {
    auto memory = adapter.memory(VideoAdapter::segment_for_mode(state.mode));
    for (int r = 0; r < rows; ++r) {
      std::uint8_t* to = memory.data() + (p->row + r) * VideoAdapter::kRowBytes + p->col * 2;
      for (int c = 0; c < cols; ++c) {
        to[c * 2] = static_cast<std::uint8_t>((*image)[cell(r, c)]);
        to[c * 2 + 1] =
            p->colour ? *p->colour : static_cast<std::uint8_t>((*image)[cell(r, c) + 1]);
      }
    }
    adapter.touch();
  } else {
    const auto cursor = adapter.get_cursor(state.page);
    adapter.set_cursor_shape(0x20, 0x00);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        adapter.set_cursor_position(state.page, static_cast<std::uint8_t>(p->row + r),
                                    static_cast<std::uint8_t>(p->col + c));
        const auto attr =
            p->colour ? *p->colour : static_cast<std::uint8_t>((*image)[cell(r, c) + 1]);
        adapter.write_char_attr(state.page, static_cast<std::uint8_t>((*image)[cell(r, c)]), attr,
                                1);
      }
    adapter.set_cursor_position(state.page, cursor.row, cursor.col);
    adapter.set_cursor_shape(cursor.start, cursor.end);
  }
  // The code pages the box's cells were drawn in, when this program saved it.
  console.restore_pages(*image, {p->row, p->col, p->height, p->width});
  console.touched();
  return {};
}

void RESTBOX(Console& console, const Value& image) {
  CallArg args[] = {CallArg::plain(image)};
  RESTBOX(console, args);
}

}  // namespace qv
