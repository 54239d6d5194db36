// quorvel_program.h: what every procedure of the program reaches: the console and its
// controls, the work areas, the expression environment, the session state, and the frames
// of the procedures that are running (for the error line).
//
// Invariants:
//  1. One Program per run of QUORVEL; the console and controls outlive it.
//  2. `S` is the session state of the current pass; `scope` always names it.
//  3. A ProcFrame lives while its procedure runs. When a Fault unwinds through frames, the
//     innermost one records its name and the line of its last at() call into `fault_at`
//     (the outer ones leave it alone), so that the catcher can draw the error line.
//  4. `dispatch` is the procedure a browse run calls for every key (the session sets it to
//     USERFUNC before the first run); it answers as the browse control's user function does.
//  5. The current file, CURRENTFIL(), is the selected work area: selecting an area is the
//     one way to make another file current.
#pragma once

#include <string>

#include "browse_control.h"
#include "console.h"
#include "controls.h"
#include "function_registry.h"
#include "screen_texts.h"
#include "session_state.h"
#include "table_context.h"
#include "work_areas.h"

namespace qv {

struct FaultPlace {
  std::string procedure;
  int line = 0;
};

struct Program;

// The browse's user function: MODE is the browse control's state, FLD_PTR the highlighted
// column (1-based); the answer ends the browse (0), goes on (1) or redraws and goes on (2).
using Dispatcher = BrowseResult (*)(Program& p, int MODE, int FLD_PTR);

struct Program {
  explicit Program(Controls& controls);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Console& console;
  Controls& controls;
  WorkAreas areas;
  TableContext data{areas};
  SessionState S;
  SessionScope scope{S};
  FunctionRegistry functions;
  FaultPlace fault_at;
  Dispatcher dispatch = nullptr;

  // Helpers used by every procedure.
  void colour(const std::string& text) { console.set_colour(text); }
  void say(int row, int col, std::string_view text) { console.write(row, col, text); }
  void say(const PlacedText& t) { say(t.row, t.col, t.text); }
  // A light-bar menu item of the text at its place.
  void prompt(const PlacedText& t) { controls.menu().prompt(t.row, t.col, std::string(t.text)); }
  // DRAWBOX of the box's corners.
  void draw_box(std::string_view frame, const Box& box, std::string_view colour, bool clear);
  WorkArea& area() { return areas.current(); }
  int CURRENTFIL() const { return areas.selected(); }
  FileSlot& current_file() { return S.slot(CURRENTFIL()); }
};

// Marks a running procedure for the error line; see invariant 3. The lines are those of the
// callers: a defaulted __builtin_LINE() is read where the call is written (GCC and clang).
class ProcFrame {
 public:
  ProcFrame(Program& p, const char* name, int line = __builtin_LINE());
  ~ProcFrame();
  ProcFrame(const ProcFrame&) = delete;
  ProcFrame& operator=(const ProcFrame&) = delete;

  // Records the line of the call that follows.
  void at(int line = __builtin_LINE()) { line_ = line; }
  const char* name() const { return name_; }
  FaultPlace place() const { return {name_, line_}; }

 private:
  Program& p_;
  const char* name_;
  int line_;
  int uncaught_;
};

// Thrown to end the program from deep inside a pass (a fault outside a command, N at the
// retry question, no file opened); QUORVEL catches it and returns.
struct ProgramEnd {
  int status = 0;
  std::string message;  // the error line, for the caller to repeat after the screen is gone
};

}  // namespace qv
