// record_counts.h: how the maintenance dialogs show a count of records.
//
// Invariants:
//  1. count_width is 7 ("999,999") up to 999,999 and one more column for every digit and
//     comma beyond: a count is always shown whole, never as asterisks.
//  2. count_text is the count with thousands commas, right-aligned in `width` columns (wider
//     when the count needs it); with_commas has no padding: "1,234,567".
//  3. Both are integer work, cheap enough for a counter drawn for every record.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

int count_width(std::uint64_t largest);
std::string count_text(std::uint64_t n, int width);
std::string with_commas(std::uint64_t n);

}  // namespace qv
