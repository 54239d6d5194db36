// quorvel_program.cpp: the program context and the procedure frames.
#include "quorvel_program.h"

#include <exception>

#include "register_program_functions.h"
#include "screen_functions.h"

namespace qv {

void Program::draw_box(std::string_view frame, const Box& box, std::string_view colour,
                       bool clear) {
  DRAWBOX(console, frame, box.top, box.left, box.bottom, box.right, colour, clear);
}

Program::Program(Controls& c) : console(c.console()), controls(c) {
  register_program_functions(*this);
}

ProcFrame::ProcFrame(Program& p, const char* name, int line)
    : p_(p), name_(name), line_(line), uncaught_(std::uncaught_exceptions()) {}

ProcFrame::~ProcFrame() {
  // A count above the one at construction means this frame is being left by an exception thrown
  // since then; a frame opened during an earlier unwinding and left normally records nothing.
  // Inner frames are destroyed first, so the first name stays.
  if (std::uncaught_exceptions() > uncaught_ && p_.fault_at.procedure.empty())
    p_.fault_at = {name_, line_};
}

}  // namespace qv
