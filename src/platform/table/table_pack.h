// table_pack.h: pack and zap as a rewrite that an interruption cannot leave half done.
//
// DbfTable::pack() and DbfTable::zap() (exclusive use only, else the Fault "exclusive
// required") write the new table and memo file beside the old ones and put them in place:
//   1. write NAME.DBF.qvtmp (and NAME.DBT.qvtmp), streaming the old records; fsync both
//   2. rename NAME.DBF.qvtmp to NAME.DBF.qvpack            <- the commit point
//   3. rename NAME.DBT.qvtmp to NAME.DBT
//   4. rename NAME.DBF.qvpack to NAME.DBF; fsync the directory
// The new table file is locked for exclusive use before step 2, so no other open can slip
// in between. A process killed before step 2 leaves the old pair whole (the temporaries are
// removed at the next open); killed after it, the next open finishes steps 3 and 4, so the
// new pair is whole. The table and memo file are never seen mixed by this engine.
// Invariants:
//  1. Memory stays flat: records are read and written in blocks of a few megabytes.
//  2. Pack keeps the live records in order, and each memo they refer to, in a compacted new
//     memo file; zap keeps the header and fields and no records.
#pragma once

#include <string>

namespace qv {

// Finishes or undoes a rewrite that a killed process left behind, when no one else has the
// table open. Called by DbfTable::open.
void recover_interrupted_rewrite(const std::string& table_path);

// Temporary names of the rewrite.
std::string rewrite_temp_name(const std::string& path);  // path + ".qvtmp"
std::string rewrite_commit_name(const std::string& path);  // path + ".qvpack"

}  // namespace qv
