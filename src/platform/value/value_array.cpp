// value_array.cpp: 1-based fixed arrays with dBase's insert, delete and sort.
#include "value_array.h"

#include <algorithm>
#include <string>

#include "fault.h"

namespace qv {

// Holds a vector sized once here and maps 1-based indexes onto it. insert, remove and sort first
// call the checked operator[] just for its Fault, so a bad index throws before an element moves.
// sort takes its order from compare_for_sort.
ValueArray::ValueArray(int size) {
  if (size < 1 || size > kMaxSize) throw Fault("array size out of range: " + std::to_string(size));
  items_.resize(static_cast<std::size_t>(size));
}

Value& ValueArray::operator[](int index) {
  if (index < 1 || index > size())
    throw Fault("array index out of range: " + std::to_string(index));
  return items_[static_cast<std::size_t>(index - 1)];
}

const Value& ValueArray::operator[](int index) const {
  return const_cast<ValueArray&>(*this)[index];
}

void ValueArray::insert(int index) {
  (*this)[index];  // range check
  // Goes from the back because the ranges overlap: insert(2) on a b c d first makes a b b c, then
  // the second slot is cleared.
  std::move_backward(items_.begin() + (index - 1), items_.end() - 1, items_.end());
  items_[static_cast<std::size_t>(index - 1)] = Value();
}

void ValueArray::remove(int index) {
  (*this)[index];  // range check
  std::move(items_.begin() + index, items_.end(), items_.begin() + (index - 1));
  items_.back() = Value();
}

void ValueArray::sort(int start, int count) {
  (*this)[start];  // range check
  // An exclusive end: sort(2, 2) on four elements gives 3, so elements 2 and 3 are sorted.
  const int last = count <= 0 ? size() : std::min(size(), start + count - 1);
  std::stable_sort(items_.begin() + (start - 1), items_.begin() + last,
                   [](const Value& a, const Value& b) { return compare_for_sort(a, b) < 0; });
}

int compare_for_sort(const Value& a, const Value& b) {
  if (a.type() != b.type()) {
    // By letter alone U would follow C, D, L, M and N, so undefined is decided before letters are
    // compared.
    if (a.is_undefined()) return -1;
    if (b.is_undefined()) return 1;
    return a.type_letter() < b.type_letter() ? -1 : 1;
  }
  switch (a.type()) {
    case ValueType::Character:
    case ValueType::Memo: return a.text().compare(b.text()) < 0 ? -1 : a.text() == b.text() ? 0 : 1;
    case ValueType::Numeric: return a.number() < b.number() ? -1 : a.number() > b.number() ? 1 : 0;
    case ValueType::Date: {
      const auto da = a.date_value().day_number(), db = b.date_value().day_number();
      return da < db ? -1 : da > db ? 1 : 0;
    }
    case ValueType::Logical: return int(a.logical_value()) - int(b.logical_value());
    case ValueType::Undefined: break;
  }
  return 0;
}

}  // namespace qv
