// transfer_steps.h: the two transfers of COPYREC and what they share, inside the large box.
// The boxes, places and texts are in transfer_texts.h.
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
// after Esc or a blank entry. `col` is the column of the field on the name row.
std::string ask_transfer_name(Program& p, int col);
// A message line at column `col` of the refusal row and "<RETURN> to continue." under it,
// bell, at most 10 seconds, then the name area cleared.
void name_refused(Program& p, int col, const std::string& text);

}  // namespace qv
