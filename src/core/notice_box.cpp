// notice_box.cpp: the notice box.
#include "notice_box.h"

#include "screen_functions.h"

namespace qv {

// Draws a framed box with its lines and holds it until a key or the time-out; the screen image
// must be taken before the first drawing call, or the box itself would be put back.
void show_notice(Program& p, const Notice& n) {
  const std::string screen = n.restore ? p.console.save_screen_image() : std::string();
  if (n.bell) p.console.bell();
  DRAWBOX(p.console, n.frame, n.top, n.left, n.bottom, n.right, p.S.YELLOWRED, true);
  for (const PlacedText& line : n.lines) p.say(line.row, line.col, line.text);
  // Set after the lines are written, so it leaves the box's own text in YELLOWRED.
  if (!n.then_colour.empty()) p.colour(std::string(n.then_colour));
  p.console.inkey(n.seconds);
  if (n.restore) p.console.restore_screen_image(screen);
}

}  // namespace qv
