// work_folder.h: a private work directory beside a file, and the removal of the work
// directories that killed processes left behind.
//
// A folder `prefix` and six characters (mkdtemp) beside the file it is for holds new files
// while they are written; its owner renames them out of it when they are whole.
// Invariants:
//  1. A live owner holds an exclusive lock on byte 0 of the folder's hold file ".hold" from
//     soon after the folder's making to its removal; the hold file is made by NewFile and
//     given its name only where none is (put_new), so exactly one program (the owner, or a
//     sweep that came first) owns a new folder. An owner that finds its hold file locked by
//     a sweep, or gone, makes another folder.
//  2. sweep_work_folders removes the work folders of a prefix in a directory whose hold file
//     nobody holds locked (a killed owner's), one without a hold file too: it makes the hold
//     file itself and takes the lock, so an owner that made the folder a moment ago finds it
//     taken and makes another. A folder held by a live owner is left alone.
//  3. Only real folders are swept, never followed through a link, and only the regular
//     files in them are removed (by name within the folder opened, so a name swapped for a
//     link meanwhile removes the link, never what it points at).
//  4. Making, opening, listing and removing ask the fault hook (Create, Open, List, Remove).
#pragma once

#include <string>

#include "table_file.h"

namespace qv {

class WorkFolder {
 public:
  // Sweeps the directory of `beside` for `prefix`, then makes a work folder there and holds
  // it; the Fault "BESIDE: cannot make a work directory beside it" when none can be made.
  WorkFolder(const std::string& beside, const std::string& prefix);
  ~WorkFolder();  // removes the folder and the files left in it
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  TableFile hold_;  // locked while the folder lives
};

// Removes the work folders of `prefix` in `dir` that no live owner holds (invariant 2); a
// folder that cannot be removed is left as it is.
void sweep_work_folders(const std::string& dir, const std::string& prefix);

}  // namespace qv
