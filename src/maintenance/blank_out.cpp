// blank_out.cpp: the fields of the current record blanked one by one, in field order.
#include "blank_out.h"

namespace qv {

void blank_out_record(Program& p) {
  ProcFrame frame(p, "WIPEOUT");
  WorkArea& a = p.area();
  const auto& fields = a.table().fields();
  for (const FieldInfo& stored : fields) {
    const FieldInfo f = value_shape(stored);  // I Y B F as numbers, T as text
    const std::string& WIPEFIELD = f.name;
    frame.at();
    switch (f.type) {
      case 'C':
        a.replace(WIPEFIELD, Value::character(std::string(static_cast<std::size_t>(f.width), ' ')));
        break;
      case 'N': a.replace(WIPEFIELD, Value::number(0)); break;
      case 'D': a.replace(WIPEFIELD, Value::date(Date())); break;
      default: break;  // logical and memo fields keep their values
    }
  }
}

}  // namespace qv
