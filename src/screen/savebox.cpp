// savebox.cpp: SAVEBOX, a rectangle of the screen into a box image.
//
//   | Row | Arguments  | Meaning                                   |
//   |-----|------------|-------------------------------------------|
//   | 1   | N N N N L  | top, left, bottom, right, direct access   |
//   | 2   | N N N N    | top, left, bottom, right; direct access   |
//
// Requires 0 <= top <= bottom <= 24 and 0 <= left <= right <= 79.
#include <new>
#include <string>

#include "screen_arguments.h"
#include "screen_functions.h"

namespace qv {

namespace {

// Copies row by row straight from display memory. The caller has already filled the four header
// bytes and checked the rectangle; no bounds are tested here.
std::string save_direct(const VideoAdapter& adapter, std::uint16_t segment, int top, int left,
                        int width, int height, std::string image) {
  const auto memory = adapter.memory(segment);
  for (int r = 0; r < height; ++r) {
    const auto* from = memory.data() + (top + r) * VideoAdapter::kRowBytes + left * 2;
    // Row r starts after the header and r full rows: with width 3, row 2 begins at byte 4 + 2 * 3
    // * 2 = 16. Equal lengths are swapped, so the image keeps its size.
    image.replace(4 + r * width * 2, width * 2, reinterpret_cast<const char*>(from), width * 2);
  }
  return image;
}

// The cell read takes a page but no position, so the cursor is moved onto each cell first, and its
// place and shape are put back at the end.
std::string save_bios(VideoAdapter& adapter, std::uint8_t page, int top, int left, int width,
                      int height, std::string image) {
  const auto cursor = adapter.get_cursor(page);
  // Start value 20h hides the cursor while it travels; the old shape must be fetched before this.
  adapter.set_cursor_shape(0x20, 0x00);
  std::size_t at = 4;
  for (int r = top; r < top + height; ++r)
    for (int c = left; c < left + width; ++c) {
      adapter.set_cursor_position(page, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(c));
      const auto cell = adapter.read_char_attr(page);
      image[at++] = static_cast<char>(cell.ch);
      image[at++] = static_cast<char>(cell.attr);
    }
  adapter.set_cursor_position(page, cursor.row, cursor.col);
  adapter.set_cursor_shape(cursor.start, cursor.end);
  return image;
}

}  // namespace

Value SAVEBOX(Console& console, std::span<CallArg> args) {
  const int form = match_signature(args, {"NNNNL", "NNNN "});
  if (form < 0) return {};
  const auto top = whole_number(args[0]), left = whole_number(args[1]);
  const auto bottom = whole_number(args[2]), right = whole_number(args[3]);
  if (!top || !left || !bottom || !right) return {};
  // Equal edges pass, so the smallest box is one cell. Width stays within 1 to 80 and height
  // within 1 to 25, so each fits its header byte.
  if (*top < 0 || *top > *bottom || *bottom > 24 || *left < 0 || *left > *right || *right > 79)
    return {};
  const bool direct = form == 0 ? args[4].value.logical_value() : true;
  const int width = *right - *left + 1, height = *bottom - *top + 1;

  VideoAdapter& adapter = console.adapter();
  const auto state = adapter.get_video_state();
  try {
    // For 7, 5, 19, 70 the width is 66 and the height 13, giving 4 + 2 * 66 * 13 = 1720 bytes.
    std::string image(4 + 2 * width * height, '\0');
    // Column comes before row, both counted from one; RESTBOX subtracts the one again when no
    // position is given.
    image[0] = static_cast<char>(*left + 1);
    image[1] = static_cast<char>(*top + 1);
    image[2] = static_cast<char>(width);
    image[3] = static_cast<char>(height);
    image = direct ? save_direct(adapter, VideoAdapter::segment_for_mode(state.mode), *top, *left,
                                 width, height, std::move(image))
                   : save_bios(adapter, state.page, *top, *left, width, height, std::move(image));
    // Must come before the move below, which gives the image's bytes away.
    console.keep_pages(image, {*top, *left, height, width});
    return Value::character(std::move(image));
  } catch (const std::bad_alloc&) { return {}; }
}

Value SAVEBOX(Console& console, int top, int left, int bottom, int right) {
  // Four numbers match the second signature, so typed calls use direct access.
  CallArg args[] = {CallArg::plain(Value::number(top)), CallArg::plain(Value::number(left)),
                    CallArg::plain(Value::number(bottom)), CallArg::plain(Value::number(right))};
  return SAVEBOX(console, args);
}

}  // namespace qv
