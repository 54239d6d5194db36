// quorvel_main.cpp: the `quorvel` executable: the editor on the terminal, in the current
// directory.
//
// The terminal back end owns the terminal from its construction to its destruction and
// puts it back on every way out (a normal end, an end by fault, an exception, SIGINT,
// SIGTERM, SIGHUP). An end by fault repeats the error line on standard error once the
// terminal is back, since the screen that showed it is gone.
//
// SIGINT, SIGTERM and SIGHUP arrive here as SignalEnd, thrown at the next key wait or
// refresh and passed by every command: the work areas are closed (each table's header
// written as on any close), then the terminal is restored, and the exit status is 128 plus
// the signal's number, as a shell reports a process ended by that signal. Q typed at the
// notice of a terminal too small for the screen ends the same way with status 0.
#include <cstdio>
#include <exception>
#include <string>

#include "clock.h"
#include "console.h"
#include "controls.h"
#include "quorvel.h"
#include "quorvel_program.h"
#include "terminal_backend.h"

int main(int argc, char** argv) {
  (void)argv;
  if (argc > 1) {
    std::fputs("usage: quorvel   (no arguments; edits the tables of the current directory)\n",
               stderr);
    return 2;
  }
  std::string message;
  int status = 0;
  try {
    qv::RealClock clock;
    qv::TerminalBackend backend(clock);
    qv::Console console(backend, clock);
    qv::Controls controls(console);
    qv::Program program(controls);
    try {
      status = qv::QUORVEL(program, &message);
    } catch (const qv::SignalEnd& end) {
      program.areas.close_all();
      if (end.signal == 0) {
        message = "quit at the terminal size notice; the tables are closed";
        status = 0;
      } else {
        message = "ended by signal " + std::to_string(end.signal) + "; the tables are closed";
        status = 128 + end.signal;
      }
    }
  } catch (const std::exception& e) {
    message = e.what();
    status = 2;
  }
  if (!message.empty()) std::fprintf(stderr, "quorvel: %s\n", message.c_str());
  return status;
}
