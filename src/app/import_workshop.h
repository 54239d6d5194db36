// import_workshop.h: the work folder of an import beside the table it writes, and the
// removal of the work folders that killed imports left behind.
//
// A folder ".quorvel-import-" and six characters holds a new table while it is written; the
// import renames the table out of it when it is whole. The folder is a WorkFolder
// (work_folder.h): held by a lock while the import lives, swept when its import died.
#pragma once

#include <string>

#include "work_folder.h"

namespace qv {

inline constexpr const char* kImportFolderPrefix = ".quorvel-import-";

class ImportWorkshop {
 public:
  // Sweeps the directory of `table_path`, then makes a work folder there and holds it.
  explicit ImportWorkshop(const std::string& table_path)
      : folder_(table_path, kImportFolderPrefix) {}
  const std::string& path() const { return folder_.path(); }

 private:
  WorkFolder folder_;
};

// Removes the work folders of imports in `dir` that no live import holds.
inline void sweep_import_folders(const std::string& dir) {
  sweep_work_folders(dir, kImportFolderPrefix);
}

}  // namespace qv
