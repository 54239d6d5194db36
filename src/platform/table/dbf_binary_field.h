// dbf_binary_field.h: the Visual FoxPro field types stored as binary numbers.
//
//   | Type | Width | Stored as (little-endian)                      | Value             |
//   |------|-------|------------------------------------------------|-------------------|
//   | I    | 4     | signed 32-bit integer                          | N(11,0)           |
//   | Y    | 8     | signed 64-bit integer, ten-thousandths         | N(19,4)           |
//   | B    | 8     | IEEE double                                    | N(19,decimals)    |
//   | T    | 8     | 4 bytes Julian day, 4 bytes ms after midnight  | C(19) ISO text    |
//   | M    | 4     | unsigned 32-bit memo block, 0 for no memo      | (the memo's text) |
// Invariants:
//  1. Decoding never fails: a double that is not finite reads as 0; a date-time whose day
//     is 0 or outside the years 1..9999 reads as 19 blanks (no date-time), as does one of
//     all zero bytes; the milliseconds are cut to the second.
//  2. Encoding returns exactly 4 or 8 bytes or throws the Fault of dbf_field.h: a number
//     that is not whole (I), outside the type's range, or not finite does not fit; text
//     that is not a date-time "YYYY-MM-DD[ THH:MM[:SS]]" (T or blank between) is refused.
//  3. datetime_text(encode T of text t) is t for every t datetime_text gives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dbf_header.h"
#include "value.h"

namespace qv {

constexpr std::size_t kDateTimeWidth = 19;  // "YYYY-MM-DDTHH:MM:SS"

Value decode_binary_field(const FieldInfo& field, std::string_view bytes);
// nullopt when the value is of the wrong type (the caller's type mismatch).
std::optional<std::string> encode_binary_field(const FieldInfo& field, const Value& value,
                                               const std::string& file_name);

// The field's value as text (DbfTable::stored_text).
std::string binary_field_text(const FieldInfo& field, std::string_view bytes);
// The text of a T field's bytes: "YYYY-MM-DDTHH:MM:SS", or 19 blanks.
std::string datetime_text(std::string_view bytes);
// The 8 bytes of a date-time written as text; nullopt when the text is none.
std::optional<std::string> datetime_bytes(std::string_view text);

}  // namespace qv
