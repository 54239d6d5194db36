// value_array.h: the 1-based, fixed-size arrays of the session (FILES1, COLHEAD, ...).
//
// Invariants:
//  1. An array has 1 to 4096 elements, fixed at creation; elements start undefined.
//  2. Indexes are 1-based; an index outside 1..size() is a Fault, never a stray access.
//  3. insert(i) shifts elements i..size()-1 one place up, drops the last and leaves element
//     i undefined; remove(i) shifts elements i+1..size() down and leaves the last undefined.
//  4. sort orders undefined values first, then by type letter, then by value (texts in byte
//     order); it is stable.
#pragma once

#include <vector>

#include "value.h"

namespace qv {

class ValueArray {
 public:
  static constexpr int kMaxSize = 4096;
  explicit ValueArray(int size);

  int size() const { return static_cast<int>(items_.size()); }
  Value& operator[](int index);
  const Value& operator[](int index) const;

  void insert(int index);
  void remove(int index);
  // Sorts `count` elements from `start` (count <= 0: to the end).
  void sort(int start = 1, int count = 0);

 private:
  std::vector<Value> items_;
};

// The ordering used by sort: negative, zero or positive like strcmp.
int compare_for_sort(const Value& a, const Value& b);

}  // namespace qv
