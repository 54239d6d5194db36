// error_screen.cpp: drawing the error line and the waits that follow it.
#include "error_screen.h"

namespace qv {

namespace {

std::string take_line(Program& p, const Fault& fault) {
  const std::string line = error_line(p.fault_at, fault.message());
  p.fault_at = {};
  return line;
}

void draw(Program& p, const std::string& line) {
  p.console.clear_rect(0, 0, 0, 79);
  p.console.write(0, 0, line);
}

}  // namespace

std::string error_line(const FaultPlace& where, const std::string& message) {
  const std::string proc = where.procedure.empty() ? "QUORVEL" : where.procedure;
  return "Proc " + proc + " line " + std::to_string(where.line) + " " + message;
}

void show_fault_and_wait(Program& p, const Fault& fault) {
  draw(p, take_line(p, fault));
  p.console.inkey(0);
}

void end_on_fault(Program& p, const Fault& fault) {
  const std::string line = take_line(p, fault);
  draw(p, line);
  p.console.inkey(0);
  throw ProgramEnd{1, line};
}

bool ask_retry(Program& p, const Fault& fault, const FaultPlace& where) {
  static constexpr std::string_view kQuestion = "  Retry? (Y/N)";
  p.fault_at = {};
  std::string line = error_line(where, fault.message());
  if (line.size() + kQuestion.size() > 80) line.resize(80 - kQuestion.size());
  draw(p, line + std::string(kQuestion));
  for (;;) {
    const int key = p.console.inkey(0).key;
    if (key == 'Y' || key == 'y') {
      p.console.clear_rect(0, 0, 0, 79);
      return true;
    }
    if (key == 'N' || key == 'n') return false;
  }
}

}  // namespace qv
