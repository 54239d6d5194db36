// drawbox.cpp: DRAWBOX, the one way every framed box is drawn.
//
// DRAWBOX(frame, top, left, bottom, right, colour, clear): sets the colour (it stays in
// force afterwards), blanks the rectangle frame included when `clear` is true, draws the
// eight-character frame on its border in the standard colour, and returns 0. Arguments of
// other types (C N N N N C L) do nothing and return no value. The console cuts the
// rectangle to row 24 and column 79.
#include "screen_arguments.h"
#include "screen_functions.h"

namespace qv {

Value DRAWBOX(Console& console, std::span<CallArg> args) {
  if (args.size() < 7) return {};
  static constexpr char kTypes[] = "CNNNNCL";
  for (std::size_t i = 0; i < 7; ++i)
    if (screen_type_code(args, i) != kTypes[i]) return {};
  const auto top = whole_number(args[1]), left = whole_number(args[2]);
  const auto bottom = whole_number(args[3]), right = whole_number(args[4]);
  if (!top || !left || !bottom || !right) return {};
  console.set_colour(args[5].value.text());
  if (args[6].value.logical_value()) console.clear_rect(*top, *left, *bottom, *right);
  console.draw_box(*top, *left, *bottom, *right, args[0].value.text());
  return Value::number(0);
}

void DRAWBOX(Console& console, std::string_view frame, int top, int left, int bottom, int right,
             std::string_view colour, bool clear) {
  CallArg args[] = {CallArg::plain(Value::character(std::string(frame))),
                    CallArg::plain(Value::number(top)),
                    CallArg::plain(Value::number(left)),
                    CallArg::plain(Value::number(bottom)),
                    CallArg::plain(Value::number(right)),
                    CallArg::plain(Value::character(std::string(colour))),
                    CallArg::plain(Value::logical(clear))};
  DRAWBOX(console, args);
}

}  // namespace qv
