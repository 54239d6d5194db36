// index_fit.cpp: the box that says why an index cannot order a table.
#include "index_fit.h"

#include "notice_box.h"

namespace qv {

void index_refusal(Program& p, const std::string& why) { reason_notice(p, why); }

}  // namespace qv
