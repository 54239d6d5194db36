// controls.cpp: the controls of one console.
#include "controls.h"

namespace qv {

Controls::Controls(Console& console) : console_(console), fields_(console), menu_(console) {
  console_.set_clear_hook([this] { fields_.clear(); });
}

Controls::~Controls() { console_.set_clear_hook({}); }

}  // namespace qv
