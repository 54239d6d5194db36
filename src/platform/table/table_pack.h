// table_pack.h: pack and zap as a rewrite that an interruption cannot leave half done.
//
// DbfTable::pack() and DbfTable::zap() (exclusive use only, else the Fault "exclusive
// required") write the new table and memo file, and the indexes the table's observer keeps
// (TableObserver::rewritten_files), beside the old ones and put them in place together:
//   1. write the new table and memo file as work files of their own names (new_file.h),
//      streaming the old records; the memo file is synced and renamed to NAME.DBT.qvtmp
//   2. when there are indexes: write the list of them, NAME.DBF.qvidx, synced; then build
//      each index X.NTX from the new records as X.NTX.qvtmp (a work file renamed), synced
//   3. sync the table, rename it to NAME.DBF.qvpack; fsync the directory  <- the commit point
//   4. rename each X.NTX.qvtmp to X.NTX; fsync their directories; remove the list
//   5. rename NAME.DBT.qvtmp to NAME.DBT
//   6. rename NAME.DBF.qvpack to NAME.DBF at once; fsync the directory
// Every name is given by a rename, so a link planted at one is replaced, never followed; the
// new files take the mode and group of the old ones. The new table file is locked for
// exclusive use (open mark and the convention's locks) before step 3, so no other open can
// slip in between. Steps 5 and 6 follow each other with
// nothing between: the old table beside the new memo file, which another program would read
// as the wrong memos, lasts one rename.
// Invariants:
//  1. Memory stays flat: records are read and written in blocks of a few megabytes.
//  2. Pack keeps the live records in order, and each memo they refer to, in a compacted new
//     memo file; zap keeps the header and fields and no records.
//  3. Every reader of this engine finishes an interrupted rewrite past its commit point
//     before it reads the table (recover_interrupted_rewrite): steps 4 to 6 are done under
//     the old table's exclusive open mark, taken only while the commit file shows that the
//     name still holds the old table, and the name is looked at again once the mark is held,
//     so that any number of stations opening at once finish it exactly once and none is
//     refused by another's look. A station that finds it in another's hands waits for it.
//     Only a file of its own at the commit name (and the memo file's and the indexes'
//     temporary names) counts: a link planted there is never put in place of the table, its
//     memo file or an index.
//  4. Temporaries of a rewrite killed before its commit point (NAME.DBT.qvtmp, the list's
//     indexes' and the list, and the work files in the folder that no live process holds)
//     are removed by an open once it holds its own open mark; until then the old files are
//     whole and the new ones are never read.
//  5. The indexes are in the list before any X.NTX.qvtmp exists, and the list is removed
//     only once every one of them is in place, so a cut-short rewrite past its commit point
//     always finds the indexes it has to put in place: the table and its indexes are the old
//     ones or the new ones, never a packed table beside indexes of the old one.
//  6. A failure after the rename of step 3 (a directory that cannot be synced) leaves every
//     new file for the recovery; the files of the new state are removed only while the
//     commit file is not there.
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
// Removes the temporaries of a rewrite killed before its commit point (invariant 4), and the
// list of its indexes; only under an open mark of the table.
void remove_rewrite_temporaries(const std::string& table_path);

// Temporary names of the rewrite.
std::string rewrite_temp_name(const std::string& path);  // path + ".qvtmp" (the table's: older
    // programs' leftovers only)
std::string rewrite_commit_name(const std::string& path);  // path + ".qvpack"
std::string rewrite_index_list_name(const std::string& table_path);  // table_path + ".qvidx"

}  // namespace qv
