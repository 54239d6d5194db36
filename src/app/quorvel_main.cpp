// quorvel_main.cpp: the `quorvel` executable: the editor on the terminal, in the directory
// given (quorvel DIR) or the current one.
//
// `--help` prints the usage on standard output and `--version` the version, both with exit
// status 0; an unknown option or a second directory is an error on standard error with exit
// status 2, a directory that cannot be entered one with status 1. The terminal is not
// touched before the command line has been accepted. A terminal that cannot show the
// screen (TERM unset, unknown to terminfo, or one like TERM=dumb that cannot place the
// cursor) is refused in words on standard error, status 1, nothing written to it.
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
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "clock.h"
#include "console.h"
#include "controls.h"
#include "quorvel.h"
#include "quorvel_program.h"
#include "terminal_backend.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvel [DIR]\n"
    "       quorvel --help | --version\n"
    "Edits the dBase tables (.DBF, .DBT, .NTX) of DIR, or of the current directory.\n"
    "See quorvel(1) for the screens, the keys, the files and the environment.\n";

// -1: go on into the editor; otherwise the exit status.
int take_command_line(int argc, char** argv) {
  const char* dir = nullptr;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (!options_end && (a == "--help" || a == "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (!options_end && a == "--version") {
      std::printf("quorvel %s\n", QUORVEL_VERSION);
      return 0;
    }
    if (!options_end && a == "--") {
      options_end = true;
    } else if (!options_end && a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "quorvel: unknown option %s\nTry 'quorvel --help'.\n", argv[i]);
      return 2;
    } else if (dir) {
      std::fputs("quorvel: one directory at most\nTry 'quorvel --help'.\n", stderr);
      return 2;
    } else {
      dir = argv[i];
    }
  }
  if (dir && ::chdir(dir) != 0) {
    std::fprintf(stderr, "quorvel: %s: %s\n", dir, std::strerror(errno));
    return 1;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = take_command_line(argc, argv); status >= 0) return status;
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
  } catch (const qv::TerminalRefused& e) {
    message = e.what();
    status = 1;
  } catch (const std::exception& e) {
    message = e.what();
    status = 2;
  }
  if (!message.empty()) std::fprintf(stderr, "quorvel: %s\n", message.c_str());
  return status;
}
