// command_session.h: the program's procedures run by a benchmark on the headless console.
//
// Invariants:
//  1. A CommandSession holds one Program over a headless console with the colour and frame
//     texts the commands draw with and the functions they call by name registered; the table
//     given is open shared in work area 1, as a user's pick would be.
//  2. Keys for a command are typed into `h` before the procedure is called.
#pragma once

#include <string>

#include "browse_commands.h"
#include "controls.h"
#include "headless.h"
#include "quorvel_program.h"

namespace qv {

struct CommandSession {
  Headless h;
  Controls controls{h.console()};
  Program p{controls};
  explicit CommandSession(const std::string& table) {
    p.S.FRAME = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
    p.S.SINGLEBOX = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
    p.S.YELLOWBLAC = "gr++/n,w+/r+";
    p.S.YELLOWRED = p.S.WHITEBLUE = "w+/b,w+/r+";
    p.S.TRUEVALUE = Value::logical(true);
    p.S.TRUE = Value::character("truevalue");
    register_command_functions(p);
    p.areas.use(table, OpenMode::Shared);
  }
};

}  // namespace qv
