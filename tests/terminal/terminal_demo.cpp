// terminal_demo.cpp: a small program drawn through the real terminal back end.
//
// It draws the start-up frame, a warning box, a line of code page 437 glyphs, then shows the
// code of every key typed on the "Keys:" line until "q" ends it; "t" throws an exception that
// nothing catches; a quit at the notice of a too-small terminal ends it with the program's
// status. run_terminal_test.sh runs it in tmux and compares the pane with what it
// expects.
#include <stdexcept>
#include <string>

#include "clock.h"
#include "console.h"
#include "keys.h"
#include "terminal_backend.h"
#include "value.h"

int run();

// A quit at the too-small notice (or a signal) ends the demo as it ends the program.
int main() {
  try {
    return run();
  } catch (const qv::SignalEnd& end) { return end.signal == 0 ? 0 : 128 + end.signal; }
}

int run() {
  qv::RealClock clock;
  qv::TerminalBackend backend(clock);
  qv::Console console(backend, clock);
  const std::string frame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
  const std::string single = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";

  console.adapter().set_cursor_shape(0x20, 0x20);
  console.set_colour("gr+/b,w+/r");
  console.clear_screen();
  console.draw_box(1, 1, 25, 79, frame);
  console.write(3, 5, "Quorvel terminal test");
  console.say(5, 5, qv::Value::number(1234567), "999,999");
  console.say(5, 15, qv::Value::number(12345), "999,999");
  console.write(6, 5, "\xB0\xB1\xB2\xDB \x1A\x1B\x18\x19 \x82\xE1 \x01");
  console.set_colour("gr++/r+,r+/gr++");
  console.clear_rect(9, 20, 13, 60);
  console.draw_box(9, 20, 13, 60, single);
  console.write(11, 22, "Keys:");
  console.set_colour("w/n");
  console.write(22, 5, console.is_colour() ? "colour" : "monochrome");

  std::string shown;
  for (;;) {
    const int key = console.inkey(0).key;
    if (key == 'q') break;
    if (key == 't') throw std::runtime_error("uncaught on purpose");
    shown += (shown.empty() ? "" : " ") + std::to_string(key);
    console.set_colour("gr++/r+");
    // The latest keys, as many as fit in the box.
    std::string tail = shown.size() > 31 ? shown.substr(shown.size() - 31) : shown;
    console.write(11, 28, tail + std::string(31 - tail.size(), ' '));
  }
  return 0;
}
