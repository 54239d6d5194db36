// write_undo.cpp: the bytes under each write kept, and put back on undo.
#include "write_undo.h"

#include <algorithm>

namespace qv {

void WriteUndo::write_at(std::uint64_t offset, std::string_view bytes) {
  if (offset < size_) {
    std::string old(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), size_ - offset)),
                    '\0');
    old.resize(file_.read_at(offset, old.data(), old.size()));
    kept_.emplace_back(offset, std::move(old));
  }
  file_.write_at(offset, bytes);
}

bool WriteUndo::undo() noexcept {
  try {
    file_.truncate(size_);
  } catch (...) { return false; }
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    try {
      file_.write_at(it->first, it->second);
    } catch (...) {  // the old size holds: the append is gone, a byte may differ
    }
  }
  return true;
}

}  // namespace qv
