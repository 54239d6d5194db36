// index_misfit.h: whether an index file can give a table its order, asked before the index
// is opened for it, at start-up (where every .NTX file of the directory is offered for every
// table) and when the file menu puts another index in use.
//
//   | Check                                              | Why it is refused              |
//   |----------------------------------------------------|--------------------------------|
//   | the key, compiled against the table, gives a value | the key's own fault            |
//   | on the table's first record (its blank record when |                                |
//   | it has none)                                       |                                |
//   | numeric keys in this engine's form                 | the first key stored as text   |
//   | (index_key_form.h)                                 |                                |
//   | every entry names a record 1..record count         | the highest record it lacks    |
// Invariants:
//  1. The check reads the index file only (one walk of its entries, in key order, each page
//     read once) and the table's first record; it writes nothing and leaves the table's
//     buffer at the end-of-file position. The record count is read after the walk, so a
//     record another station appended meanwhile is no refusal.
//  2. A file that cannot be read or is damaged is no refusal: its Fault passes to the caller,
//     as it would from the open itself.
#pragma once

#include <string>

#include "dbf_table.h"
#include "function_registry.h"

namespace qv {

// Why the index file `name` cannot order `table`, as a sentence naming both; "" when it can.
std::string index_misfit(DbfTable& table, const std::string& name,
                         const FunctionRegistry* functions);

}  // namespace qv
