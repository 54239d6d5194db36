// dbf_date_parts.h: the year, month and day of a date field's eight bytes, read in place.
//
// The fast path behind YEAR, MONTH and DAY of a date field: the parts come straight from the
// "YYYYMMDD" bytes, without a day number and back.
// Invariants:
//  1. dbf_date_parts(b) equals Date::from_dbf(b).ymd() for every input: blanks, garbage, a
//     day that does not exist or a year outside 1..9999 give {0, 0, 0}.
#pragma once

#include <string_view>

#include "date.h"

namespace qv {

Ymd dbf_date_parts(std::string_view bytes);

}  // namespace qv
