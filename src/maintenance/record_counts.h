// record_counts.h: how the maintenance dialogs show a count of records.
//
// Invariants:
//  1. count_picture is "999,999" up to 999,999 and one more nine (and comma) for every digit
//     beyond: a count is always shown whole, never as asterisks.
//  2. with_commas has no padding: "1,234,567".
#pragma once

#include <cstdint>
#include <string>

namespace qv {

std::string count_picture(std::uint64_t largest);
std::string with_commas(std::uint64_t n);

}  // namespace qv
