// size_request.h: the xterm window-size request (CSI 8 ; rows ; columns t) a terminal short of
// 80 x 25 is sent at start, and the request that gives the user's size back at the end.
//
// Invariants:
//  1. grow_request is empty when the terminal already has 80 columns and 25 rows; otherwise
//     it asks for at least 80 x 25, never fewer rows or columns than the terminal has.
//  2. restore_request is empty unless a grow request was sent and the terminal is now
//     exactly the size asked for: a terminal that ignored the request, or that the user
//     resized since, is left as it is.
#pragma once

#include <string>

namespace qv {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
  bool operator==(const TerminalSize&) const = default;
};

// What the start sends (invariant 1).
std::string grow_request(TerminalSize now);
// What the end sends, `before` being the size at start and `now` the size at the end
// (invariant 2).
std::string restore_request(TerminalSize before, TerminalSize now);

}  // namespace qv
