// value.cpp: construction and display of values.
#include "value.h"

#include <algorithm>

#include "number_format.h"

namespace qv {

// Each factory starts from an undefined Value and sets its type and the fields that type uses, so
// the rest keep their neutral defaults. display_text and operator== then switch on the type and
// read just those fields. A number settles its width and decimals when it is built, so display can
// pass them straight on.
int default_number_width(int decimals) { return decimals > 0 ? 11 + decimals : 10; }

Value Value::character(std::string bytes) {
  Value v;
  v.type_ = ValueType::Character;
  v.text_ = std::move(bytes);
  return v;
}

Value Value::memo(std::string bytes) {
  Value v;
  v.type_ = ValueType::Memo;
  v.text_ = std::move(bytes);
  return v;
}

Value Value::number(double n, int width, int decimals) {
  Value v;
  v.type_ = ValueType::Numeric;
  v.number_ = n;
  v.decimals_ = std::clamp(decimals, 0, 15);
  // Relies on the decimals being clamped already: number(7, -1, 2) gets 11 + 2 = 13.
  v.width_ = width < 0 ? default_number_width(v.decimals_) : std::clamp(width, 1, 255);
  // The width wins over the decimals: width 3 with 5 decimals keeps 2, width 1 keeps none.
  if (v.decimals_ >= v.width_) v.decimals_ = std::max(0, v.width_ - 1);
  return v;
}

Value Value::date(Date d) {
  Value v;
  v.type_ = ValueType::Date;
  v.date_ = d;
  return v;
}

Value Value::logical(bool b) {
  Value v;
  v.type_ = ValueType::Logical;
  v.logical_ = b;
  return v;
}

std::string Value::display_text() const {
  switch (type_) {
    case ValueType::Character:
    case ValueType::Memo: return text_;
    case ValueType::Numeric: return format_number(number_, width_, decimals_);
    case ValueType::Date: return date_.to_mdy();
    case ValueType::Logical: return logical_ ? "T" : "F";
    case ValueType::Undefined: break;
  }
  return "U";
}

bool operator==(const Value& a, const Value& b) {
  if (a.type_ != b.type_) return false;
  switch (a.type_) {
    case ValueType::Character:
    case ValueType::Memo: return a.text_ == b.text_;
    // Exact comparison without tolerance; a NaN differs even from itself.
    case ValueType::Numeric: return a.number_ == b.number_;
    case ValueType::Date: return a.date_ == b.date_;
    case ValueType::Logical: return a.logical_ == b.logical_;
    case ValueType::Undefined: break;
  }
  return true;
}

}  // namespace qv
