// table_check.h: whole-file checks of a table and of an index against its table.
//
// Each check reads everything and returns the first problem found as a message that names
// the file and the record or entry ("" when the file is sound). Reading never changes a
// file and never follows a pointer outside it.
// Table: the header's record count against the file size (one 0x1A after the last record
// allowed), the dialect's own header rules (a Visual FoxPro table's 263-byte backlink area:
// in the header, a path and then NULs), every record's deletion flag (' ' or '*'), every
// memo pointer (blank, or a block number inside the memo file, and for the formats that
// store a memo's length the memo's own header sound), the memo file's header (memo_file.h,
// check_header) and its next free block past every memo in use where the format's writers
// trust it.
// Index: the tree itself (page shape, children inside the file, no page reached twice, keys
// in order), then every record of the table exactly once with the key its record gives
// now, and no entry for a record the table does not have.
// Memory of the index check is flat: one walk of the tree (a bit a page) meets every entry
// once and leaves a bit a record and a 64-bit sum for each group of 64 records; one scan of
// the table in file order takes each record's key back out of its group's sum. A group
// whose sum stays apart is looked at again entry by entry, so the record named is exact.
#pragma once

#include <string>

#include "dbf_table.h"
#include "function_registry.h"
#include "progress.h"

namespace qv {

// Both tell `progress` the records checked of the table's count.
std::string check_table(const std::string& path, const Progress& progress = {});
std::string check_index(DbfTable& table, const std::string& index_path,
                        const FunctionRegistry* functions = nullptr, const Progress& progress = {});

}  // namespace qv
