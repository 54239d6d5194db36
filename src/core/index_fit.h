// index_fit.h: whether an index file can give a table its order (index_misfit, from the
// table layer's index_misfit.h), and the box that says why not.
#pragma once

#include <string>

#include "index_misfit.h"
#include "quorvel_program.h"

namespace qv {

// The bell and a box over the right of the screen saying `why`, until a key; the screen comes
// back as it was (for the list to be offered again).
void index_refusal(Program& p, const std::string& why);

}  // namespace qv
