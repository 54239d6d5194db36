// dbf_number.cpp: a numeric field's bytes, exactly or through parse_number.
#include "dbf_number.h"

#include "number_format.h"

namespace qv {

double decode_number(std::string_view bytes) {
  double v = 0;
  if (exact_number(bytes.data(), bytes.data() + bytes.size(), v)) return v;
  return parse_number(bytes).value;
}

}  // namespace qv
