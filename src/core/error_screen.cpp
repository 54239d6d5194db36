// error_screen.cpp: drawing the error line and the waits that follow it.
#include "error_screen.h"

#include "text_wrap.h"

namespace qv {

namespace {

std::string take_line(Program& p, const Fault& fault) {
  const std::string line = error_line(p.fault_at, fault.message());
  p.fault_at = {};
  return line;
}

// The rows from row 0 down; returns the screen they covered.
std::string draw_rows(Program& p, const std::vector<std::string>& rows) {
  std::string screen = p.console.save_screen_image();
  int row = 0;
  for (const std::string& part : rows) {
    if (row > 24) break;
    p.console.clear_rect(row, 0, row, 79);
    p.console.write(row++, 0, part);
  }
  return screen;
}

std::string draw(Program& p, const std::string& line) { return draw_rows(p, wrap_text(line, 80)); }

}  // namespace

std::string error_line(const FaultPlace& where, const std::string& message) {
  const std::string proc = where.procedure.empty() ? "QUORVEL" : where.procedure;
  return "Proc " + proc + " line " + std::to_string(where.line) + " " + message;
}

void show_fault_and_wait(Program& p, const Fault& fault) {
  const std::string screen = draw(p, take_line(p, fault));
  p.console.inkey(0);
  p.console.restore_screen_image(screen);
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
  // The question stays whole: after the message, or on a row of its own.
  std::vector<std::string> rows = wrap_text(error_line(where, fault.message()), 80);
  if (rows.back().size() + kQuestion.size() <= 80)
    rows.back() += kQuestion;
  else
    rows.emplace_back(kQuestion.substr(2));
  const std::string screen = draw_rows(p, rows);
  for (;;) {
    const int key = p.console.inkey(0).key;
    if (key == 'Y' || key == 'y' || key == 'N' || key == 'n') {
      p.console.restore_screen_image(screen);
      return key == 'Y' || key == 'y';
    }
  }
}

}  // namespace qv
