// transfer_steps.h: the two transfers of COPYREC and what they share, inside the large box.
//
//   | Row, column | What                                                   |
//   |-------------|--------------------------------------------------------|
//   | (5,9)-(23,72)| the large box (FRAME, YELLOWBLAC)                     |
//   | (6,27)      | the title of the transfer                              |
//   | (8,11)      | the name entry                                         |
//   | (20,11..19) | messages about the name; a stop                        |
//   | (21,52)     | "Done <RETURN>"                                        |
//   | (22,10)     | "<ESC> aborts "                                        |
#pragma once

#include <cstdint>
#include <string>

#include "quorvel_program.h"

namespace qv {

enum class TransferEnd {
  Abandoned,  // nothing touched: no "Done"
  Done,  // the common ending follows
};

TransferEnd copy_to_file(Program& p);
TransferEnd append_from_file(Program& p);

// The name typed into COPYFILE, without leading and trailing blanks, with ".dbf" added; ""
// after Esc or a blank entry. `col` is the column of the field on row 8.
std::string ask_transfer_name(Program& p, int col);
// A message line at (20, col) and "<RETURN> to continue." under it, bell, at most 10 seconds,
// then rows 8 to 21, columns 11 to 71 cleared.
void name_refused(Program& p, int col, const std::string& text);

}  // namespace qv
