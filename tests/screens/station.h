// station.h: another station in the test process: its own shared open of a table, with its
// own locks (open-file-description locks, as another program's would be).
#pragma once

#include <memory>
#include <string>

#include "dbf_table.h"

namespace qv::screens {

class Station {
 public:
  explicit Station(const std::string& path) : t_(DbfTable::open(path, OpenMode::Shared)) {}
  bool opened() const { return t_ != nullptr; }
  DbfTable& table() { return *t_; }
  Value field(std::uint32_t recno, const char* name) {
    t_->load(recno);
    return t_->field_value(t_->field_index(name));
  }
  bool deleted(std::uint32_t recno) {
    t_->load(recno);
    return t_->deleted();
  }
  std::uint32_t count() { return t_->record_count(); }
  bool lock(std::uint32_t recno) {
    t_->load(recno);
    return t_->lock_record();
  }

 private:
  std::unique_ptr<DbfTable> t_;
};

}  // namespace qv::screens
