// index_key_form.h: telling, when an index is opened, whether its keys are in the form this
// engine reads and writes, so that an index of another program is refused before any walk
// or seek gives wrong records.
//
// Numeric keys are where programs differ. This engine stores numeric_key text: the number
// zero-padded to the key size with the point in its place, negatives as '-' and the nines'
// complement (ntx_numeric_key.h), so that byte order is number order. Other programs store
// the same key as plain number text ("     12.50", or "12.50" padded with NULs), which sorts
// as text and cannot be read by this engine's seeks and walks.
//
//   | Key byte     | This engine's numeric key                                    |
//   |--------------|--------------------------------------------------------------|
//   | first        | a digit, or '-' (a negative number)                           |
//   | size-dec-1   | a digit, or '.' when the header gives decimals (dec > 0)      |
//   | every other  | a digit                                                       |
// No blank, no NUL, no point elsewhere: what other programs' number text has.
// Invariants:
//  1. own_numeric_key(numeric_key(x, size, dec), dec) holds for every x (a number too large
//     for the width included).
//  2. refuse_foreign_keys reads only a few entries (the first ones and the last one): it
//     costs the same on an index of ten keys as on one of millions. An empty index passes.
//  3. The refusal is a Fault naming the index file and quoting the key it met, escaped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ntx_index.h"

namespace qv {

bool own_numeric_key(std::string_view key, int decimals);

// `key_type`: the type of the key expression's value on the table ('C', 'N' or 'D').
// The first key met that is not in this engine's form, escaped (escaped_text.h); nullopt
// when the keys are the engine's own. Leaves the cursor where it pleases: the caller
// positions it afterwards.
std::optional<std::string> foreign_numeric_key(NtxIndex& index, char key_type);
// The same as a Fault naming the index file, for the opens.
void refuse_foreign_keys(NtxIndex& index, char key_type);

}  // namespace qv
