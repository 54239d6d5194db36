// spare_area.cpp: the spare work area of a copy or append.
#include "spare_area.h"

#include "fault.h"

namespace qv {

namespace {

constexpr int kFirstSpare = 7;

int free_spare(WorkAreas& areas) {
  for (int n = kFirstSpare; n <= WorkAreas::kAreas; ++n)
    if (!areas.area(n).in_use()) return n;
  throw Fault("no free work area");
}

}  // namespace

SpareArea::SpareArea(Program& p) : p_(p), user_(p.areas.selected()) {}

SpareArea::~SpareArea() {
  try {
    close();
  } catch (...) { back(); }
}

bool SpareArea::open(const std::string& path, OpenMode mode) {
  close();
  number_ = free_spare(p_.areas);
  select();
  // An alias of its own: the source of an append may be the user's file itself.
  open_ = p_.areas.use(path, mode, "_SPARE" + std::to_string(number_));
  back();
  return open_;
}

void SpareArea::close() {
  if (open_) {
    open_ = false;
    select();
    p_.areas.close();
  }
  back();
}

}  // namespace qv
