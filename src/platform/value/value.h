// value.h: the values of the dBase data model.
//
// A Value is one of: character (bytes, kept exactly as stored; no code page conversion),
// numeric (a double with the width and decimals it is shown in), date (possibly empty),
// logical, memo (the memo's text), or undefined.
// Invariants:
//  1. type() never changes after construction; accessors of another type return neutral
//     values ("" / 0 / empty date / false), never throw.
//  2. A numeric value always has 1 <= width <= 255 and 0 <= decimals <= 15 (decimals < width).
#pragma once

#include <string>
#include <string_view>

#include "date.h"

namespace qv {

enum class ValueType : char {
  Undefined = 'U',
  Character = 'C',
  Numeric = 'N',
  Date = 'D',
  Logical = 'L',
  Memo = 'M',
};

// The width a computed number is shown in when no field gave it one: ten places for the
// integer part, and the decimals after a point.
int default_number_width(int decimals);

class Value {
 public:
  Value() = default;  // undefined
  static Value character(std::string bytes);
  static Value memo(std::string bytes);
  // width < 0 asks for default_number_width(decimals).
  static Value number(double v, int width = -1, int decimals = 0);
  static Value date(Date d);
  static Value logical(bool b);

  ValueType type() const { return type_; }
  char type_letter() const { return static_cast<char>(type_); }
  bool is_undefined() const { return type_ == ValueType::Undefined; }
  bool is_character() const { return type_ == ValueType::Character; }
  bool is_text() const { return type_ == ValueType::Character || type_ == ValueType::Memo; }
  bool is_number() const { return type_ == ValueType::Numeric; }
  bool is_date() const { return type_ == ValueType::Date; }
  bool is_logical() const { return type_ == ValueType::Logical; }
  bool is_memo() const { return type_ == ValueType::Memo; }

  const std::string& text() const { return text_; }  // character and memo
  double number() const { return number_; }
  int width() const { return width_; }
  int decimals() const { return decimals_; }
  Date date_value() const { return date_; }
  bool logical_value() const { return logical_; }

  // The default display form: text as it is, numbers in their width and decimals, dates
  // MM/DD/YY, logicals "T" or "F", undefined "U".
  std::string display_text() const;

  // Same type and same content (numbers by value, not by width).
  friend bool operator==(const Value& a, const Value& b);

 private:
  ValueType type_ = ValueType::Undefined;
  std::string text_;
  double number_ = 0;
  int width_ = 0;
  int decimals_ = 0;
  Date date_;
  bool logical_ = false;
};

}  // namespace qv
