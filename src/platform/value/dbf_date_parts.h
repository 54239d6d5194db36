// dbf_date_parts.h: the one reader of a date field's eight bytes, read in place.
//
// The year, month and day come straight from the "YYYYMMDD" bytes, without a day number
// and back: Date::from_dbf, the field code, the flat condition program (YEAR, MONTH and DAY
// of a date field) and the test contexts all read a date field through it.
// Invariants:
//  1. dbf_date_parts(b) equals Date::from_dbf(b).ymd() for every input: blanks, garbage, a
//     day that does not exist (by days_in_month, the one leap-year rule) or a year outside
//     1..9999 give {0, 0, 0}.
#pragma once

#include <string_view>

#include "date.h"

namespace qv {

Ymd dbf_date_parts(std::string_view bytes);

}  // namespace qv
