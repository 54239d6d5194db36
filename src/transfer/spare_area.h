// spare_area.h: a work area outside the user's areas (1..5) and the backup area (6), for the
// other table of a copy or append, closed again however the command ends.
//
// Invariants:
//  1. The spare area is the lowest free area from 7 on; the area that was selected when the
//     SpareArea was made is selected again when it is closed or destroyed.
//  2. Between open() and close() the spare area holds the table; select() and back() only
//     change the selected area.
#pragma once

#include <string>

#include "quorvel_program.h"

namespace qv {

class SpareArea {
 public:
  explicit SpareArea(Program& p);
  ~SpareArea();
  SpareArea(const SpareArea&) = delete;
  SpareArea& operator=(const SpareArea&) = delete;

  // Opens `path` in the spare area (the user's area stays selected); false when another
  // program holds it.
  bool open(const std::string& path, OpenMode mode);
  bool is_open() const { return open_; }
  WorkArea& area() { return p_.areas.area(number_); }
  void select() { p_.areas.select(number_); }
  void back() { p_.areas.select(user_); }
  void close();

 private:
  Program& p_;
  int user_;
  int number_ = 0;
  bool open_ = false;
};

}  // namespace qv
