// dbf_field.h: field bytes of a record to values and back.
//
// Invariants:
//  1. decode never fails: blank or garbage numbers read as 0, blank or impossible dates as
//     the empty date, logicals other than T t Y y as false ('?' and blank are "not set").
//  2. encode returns exactly field.width bytes, or throws a Fault: a value of the wrong type
//     ("type mismatch"), a number that does not fit the field's width and decimals
//     ("... does not fit ..."). It never produces asterisks.
//  3. Character bytes pass through unchanged in both directions (padded with blanks or cut
//     to the width when written).
//  4. Memo fields are not handled here: their bytes are a block number (see DbfTable), as
//     digits or, in a Visual FoxPro field of 4 bytes, a 32-bit number.
//  5. F reads and writes as N; I Y B T as dbf_binary_field.h says; a field of a type of its
//     own reads as a character value of its bytes and is never written.
#pragma once

#include <string>
#include <string_view>

#include "dbf_header.h"
#include "dbf_number.h"  // decode_number, the reader behind decode_field
#include "value.h"

namespace qv {

Value decode_field(const FieldInfo& field, std::string_view bytes);
std::string encode_field(const FieldInfo& field, const Value& value, const std::string& file_name);

// True when `bytes` are exactly what encode_field writes for the value decode_field reads
// from them, so that a copy may move the bytes as they stand: character bytes always; a
// number right-aligned with its decimals, no leading zero and at most 13 digits; a date of
// eight digits that names a day, or blank; a logical T or F; I Y B T bytes that the value
// read from them gives back.
bool stored_as_written(const FieldInfo& field, std::string_view bytes);

// The block number held by a memo field's bytes; 0 when blank (no memo). A field of 4 bytes
// (Visual FoxPro) holds it as a little-endian integer (four blanks: no memo); any other
// width as digits, and a field that is neither blank nor a number is a Fault naming the file.
std::uint32_t memo_block_of(std::string_view bytes, const std::string& file_name);
// The bytes of a memo field of `width` pointing at `block`: 4 bytes little-endian for a
// width of 4, else right-aligned digits, blank for 0.
std::string memo_field_bytes(std::uint32_t block, int width = 10);

}  // namespace qv
