// expr_cell.cpp: filling cells and turning them into values.
#include "expr_cell.h"

#include <algorithm>
#include <cmath>

#include "fault.h"

namespace qv {

// Fills cells with results and converts between Cell and Value. The setters test their input
// before they write, so a fault leaves the cell's earlier type and content in place.
void check_text_size(std::size_t size) {
  if (size > kMaxText) throw Fault("String too long");
}

void Cell::set_text(std::string_view s) {
  check_text_size(s.size());
  type = ValueType::Character;
  text.assign(s.data(), s.size());
}

void Cell::set_number(double v, int w, int d) {
  if (!std::isfinite(v)) throw Fault("Numeric overflow");
  type = ValueType::Numeric;
  // -0.0 == 0 holds, so both zeros are stored as 0.0.
  number = v == 0 ? 0.0 : v;  // no negative zero in texts
  decimals = std::clamp(d, 0, 15);
  // Decimals are clamped first because the default width is derived from them.
  width = w < 0 ? default_number_width(decimals) : std::clamp(w, 1, 255);
  // Width wins over decimals: width 2 with 5 decimals keeps 1, and width 1 keeps none.
  if (decimals >= width) decimals = std::max(0, width - 1);
}

void Cell::assign(const Value& v) {
  switch (v.type()) {
    case ValueType::Character:
    case ValueType::Memo:
      // A memo is stored text, not text the expression made: any length the file holds.
      if (v.is_character()) check_text_size(v.text().size());
      type = v.type();
      text.assign(v.text());
      return;
    case ValueType::Numeric: set_number(v.number(), v.width(), v.decimals()); return;
    case ValueType::Date: set_date(v.date_value()); return;
    case ValueType::Logical: set_logical(v.logical_value()); return;
    case ValueType::Undefined: break;
  }
  set_undefined();
}

// Width and decimals go along with a number, so assign can restore its format as well as its
// amount.
Value Cell::to_value() const {
  switch (type) {
    case ValueType::Character: return Value::character(text);
    case ValueType::Memo: return Value::memo(text);
    case ValueType::Numeric: return Value::number(number, width, decimals);
    case ValueType::Date: return Value::date(date);
    case ValueType::Logical: return Value::logical(logical);
    case ValueType::Undefined: break;
  }
  return {};
}

}  // namespace qv
