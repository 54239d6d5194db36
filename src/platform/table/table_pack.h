// table_pack.h: pack and zap as a rewrite that an interruption cannot leave half done.
//
// DbfTable::pack() and DbfTable::zap() (exclusive use only, else the Fault "exclusive
// required") write the new table and memo file beside the old ones and put them in place:
//   1. write the new table and memo file as work files of their own names (new_file.h),
//      streaming the old records; the memo file is synced and renamed to NAME.DBT.qvtmp
//   2. sync the table, rename it to NAME.DBF.qvpack; fsync the directory  <- the commit point
//   3. rename NAME.DBT.qvtmp to NAME.DBT
//   4. rename NAME.DBF.qvpack to NAME.DBF at once; fsync the directory
// Every name is given by a rename, so a link planted at one is replaced, never followed; the
// new files take the mode and group of the old ones. The new table file is locked for exclusive use (open mark and the convention's locks)
// before step 2, so no other open can slip in between. Steps 3 and 4 follow each other with
// nothing between: the old table beside the new memo file, which another program would read
// as the wrong memos, lasts one rename.
// Invariants:
//  1. Memory stays flat: records are read and written in blocks of a few megabytes.
//  2. Pack keeps the live records in order, and each memo they refer to, in a compacted new
//     memo file; zap keeps the header and fields and no records.
//  3. Every reader of this engine finishes an interrupted rewrite past its commit point
//     before it reads the table (recover_interrupted_rewrite): steps 3 and 4 are done under
//     the old table's exclusive open mark, taken only while the commit file shows that the
//     name still holds the old table, and the name is looked at again once the mark is held,
//     so that any number of stations opening at once finish it exactly once and none is
//     refused by another's look. A station that finds it in another's hands waits for it.
//     Only a file of its own at the commit name (and the memo file's temporary name) counts:
//     a link planted there is never put in place of the table or its memo file.
//  4. Temporaries of a rewrite killed before its commit point (NAME.DBT.qvtmp, and the work
//     files in the folder that no live process holds) are removed by an open once it holds
//     its own open mark; until then the old pair is whole and they are never read.
#pragma once

#include <string>

#include "os_clock.h"

namespace qv {

// Finishes a rewrite that a killed process left past its commit point (invariant 3). Called
// by DbfTable::open and by the readers that read a table's files directly (check). False
// when one stayed in another station's hands for ten seconds on `clock`: the table must not
// be read now (the caller refuses it as in use).
bool recover_interrupted_rewrite(const std::string& table_path, OsClock& clock = system_clock());
// Whether a rewrite of the table is past its commit point and not finished.
bool rewrite_committed(const std::string& table_path);
// Removes the temporaries of a rewrite killed before its commit point (invariant 4); only
// under an open mark of the table.
void remove_rewrite_temporaries(const std::string& table_path);

// Temporary names of the rewrite.
std::string rewrite_temp_name(const std::string& path);  // path + ".qvtmp" (the table's: older
    // programs' leftovers only)
std::string rewrite_commit_name(const std::string& path);  // path + ".qvpack"

}  // namespace qv
