// import_workshop.h: the work folder of an import beside the table it writes, and the
// removal of the work folders that killed imports left behind.
//
// A folder ".quorvel-import-" and six characters (mkdtemp) holds a new table while it is
// written; the import renames the table out of it when it is whole. Invariants:
//  1. A live import holds an exclusive lock on byte 0 of the folder's hold file ".hold" from
//     soon after the folder's making to its removal; the hold file is made by NewFile and
//     given its name only where none is (put_new), so exactly one program (the import, or a
//     sweep that came first) owns a new folder. An import that finds its hold file locked by
//     a sweep, or gone, makes another folder.
//  2. sweep_import_folders removes the work folders in a directory whose hold file nobody
//     holds locked (a killed import's), one without a hold file too: it makes the hold file
//     itself and takes the lock, so an import that made the folder a moment ago finds it
//     taken and makes another. A folder held by a live import is left alone.
//  3. Only real folders are swept, never followed through a link, and only the regular
//     files in them are removed (by name within the folder opened, so a name swapped for a
//     link meanwhile removes the link, never what it points at).
#pragma once

#include <string>

#include "table_file.h"

namespace qv {

class ImportWorkshop {
 public:
  // Sweeps the directory of `table_path`, then makes a work folder there and holds it.
  explicit ImportWorkshop(const std::string& table_path);
  ~ImportWorkshop();
  ImportWorkshop(const ImportWorkshop&) = delete;
  ImportWorkshop& operator=(const ImportWorkshop&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  TableFile hold_;  // locked while the workshop lives
};

// Removes the work folders in `dir` that no live import holds (invariant 2); a folder that
// cannot be removed is left as it is.
void sweep_import_folders(const std::string& dir);

// The directory of a table's path ("." for a bare name).
std::string directory_of_table(const std::string& table_path);

}  // namespace qv
