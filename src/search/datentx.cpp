// datentx.cpp: DATENTX, the six-character year-month-day text of a date, for index keys and
// conditions.
#include "fault.h"
#include "search_commands.h"

namespace qv {

namespace {

Value DATENTX(std::span<CallArg> args) {
  if (signature_of(args, 1) != "D") throw Fault("Argument error: DATENTX");
  const std::string CDATE = args[0].value.date_value().to_mdy();
  const std::string DATEKEY = CDATE.substr(6, 2) + CDATE.substr(0, 2) + CDATE.substr(3, 2);
  return Value::character(DATEKEY);
}

}  // namespace

void register_search_functions(Program& p) { p.functions.add("DATENTX", DATENTX); }

}  // namespace qv
