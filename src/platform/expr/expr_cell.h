// expr_cell.h: the working value of the evaluator.
//
// Every node of a compiled expression owns one Cell that holds its latest result, so that an
// evaluation reuses the same text buffers record after record instead of allocating. A Cell
// becomes a Value only where a result leaves the expression layer.
// Invariants:
//  1. A numeric cell always holds a finite number, 1 <= width <= 255, 0 <= decimals <= 15 and
//     decimals < width (set_number enforces it and faults on an infinite or undefined result).
//  2. A text the evaluator makes (a constant, an operator's or a function's result, a
//     character field) never grows beyond kMaxText bytes: whatever would make it longer
//     faults. A memo field's text is taken whole, however long the memo file holds it; what
//     is made from it is held to kMaxText again.
//  3. Only the member that belongs to `type` is meaningful.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "date.h"
#include "value.h"

namespace qv {

inline constexpr std::size_t kMaxText = 65535;

struct Cell {
  ValueType type = ValueType::Undefined;
  bool logical = false;
  int width = 0;
  int decimals = 0;
  double number = 0;
  Date date;
  std::string text;

  bool is_text() const { return type == ValueType::Character || type == ValueType::Memo; }
  bool is(ValueType t) const { return type == t; }

  void set_logical(bool b) {
    type = ValueType::Logical;
    logical = b;
  }
  void set_date(Date d) {
    type = ValueType::Date;
    date = d;
  }
  void set_text(std::string_view s);  // character; faults beyond kMaxText
  void set_number(double v, int width, int decimals);  // width < 0: default width
  void set_integer(double v) { set_number(v, -1, 0); }
  void set_undefined() { type = ValueType::Undefined; }

  void assign(const Value& v);
  Value to_value() const;
};

// Faults with "String too long" when `size` exceeds kMaxText.
void check_text_size(std::size_t size);

}  // namespace qv
