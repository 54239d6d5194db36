// terminal_type.cpp: the terminfo look-up of TERM before the terminal is taken. Kept apart
// from the back end: term.h defines macros (lines, columns, ...) that clash with C++ names.
#include "terminal_type.h"

#include <unistd.h>

#include <cstdlib>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace qv {

std::optional<std::string> terminal_refusal() {
  const std::string fix =
      "; set TERM to the type of the terminal emulator in use, for example TERM=xterm-256color";
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == 0) return "TERM is not set" + fix;
  const std::string named = std::string("TERM=") + term;
  int found = 0;
  if (setupterm(term, STDOUT_FILENO, &found) != OK || found != 1)
    return named + " is a terminal type this system does not know (no terminfo entry)" + fix;
  const char* cup = tigetstr(const_cast<char*>("cup"));
  const bool addressable = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  if (!addressable)
    return named + " cannot place the cursor, and the editor draws on the whole screen" + fix;
  return std::nullopt;
}

}  // namespace qv
