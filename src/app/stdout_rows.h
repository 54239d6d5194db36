// stdout_rows.h: standard output for the commands that write rows of table text (dump,
// seek): whole rows of UTF-8 text (or, raw, of the table's bytes).
//
// Invariants:
//  1. Standard output that is a terminal gets the text shown inert (escaped_text.h,
//     inert_for_terminal): a field's escape sequence is shown, never acted on. Into a pipe
//     or a file the bytes go as they are.
//  2. The caller hands whole rows, so a row's line end is never split between two writes.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "escaped_text.h"

namespace qv {

class StdoutRows {
 public:
  explicit StdoutRows(bool raw) : raw_(raw), terminal_(::isatty(STDOUT_FILENO) == 1) {}
  void write(std::string_view rows) const {
    if (terminal_) {
      const std::string shown = inert_for_terminal(rows, !raw_);
      std::fwrite(shown.data(), 1, shown.size(), stdout);
    } else {
      std::fwrite(rows.data(), 1, rows.size(), stdout);
    }
  }

 private:
  bool raw_, terminal_;
};

}  // namespace qv
