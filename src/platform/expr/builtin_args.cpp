// builtin_args.cpp: argument access for built-in functions.
#include "builtin_args.h"

#include <algorithm>
#include <cmath>

#include "fault.h"

namespace qv {

// Checks an argument's presence and then its type: the typed accessors go through any(), so an
// absent value faults before its type is read.
void Args::fail() const { throw Fault("Argument error: " + std::string(name_)); }

const Cell& Args::any(std::size_t i) const {
  if (!present(i)) fail();
  return *values_[i];
}

const Cell& Args::text_cell(std::size_t i) const {
  const Cell& c = any(i);
  if (!c.is_text()) fail();
  return c;
}

const Cell& Args::number_cell(std::size_t i) const {
  const Cell& c = any(i);
  if (!c.is(ValueType::Numeric)) fail();
  return c;
}

long long Args::count(std::size_t i) const {
  // Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
  return static_cast<long long>(std::trunc(std::clamp(number(i), -1e9, 1e9)));
}

Date Args::date(std::size_t i) const {
  const Cell& c = any(i);
  if (!c.is(ValueType::Date)) fail();
  return c.date;
}

}  // namespace qv
