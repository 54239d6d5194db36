// screen_arguments.h: reading the dynamically typed arguments of the screen functions.
//
// Invariants:
//  1. A memo argument counts as character; an argument passed by reference counts as no
//     type at all, so it fits no signature.
//  2. A whole number is the numeric value truncated toward zero; one beyond the range of int
//     is refused (nothing), never wrapped.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "call_args.h"

namespace qv {

// 'C', 'N', 'L', 'D', ' ' (absent) or '&' (by reference) for position `i`.
char screen_type_code(std::span<const CallArg> args, std::size_t i);

// The index of the first row whose types equal those of the first five positions (rows
// written like "NNNN " with blanks for absent positions); -1 when none does or when the call
// has no argument.
int match_signature(std::span<const CallArg> args, std::initializer_list<std::string_view> rows);

std::optional<int> whole_number(const CallArg& arg);

}  // namespace qv
