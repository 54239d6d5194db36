// control_keys.h: the key codes the controls use beyond the console's own list.
//
// The console's keys.h names the movement and function keys; printable characters arrive
// as their character codes (32..255).
#pragma once

#include "keys.h"

namespace qv::ctl {

inline constexpr int kCtrlY = 25;  // clears an entry field from the cursor to its end

// A key that types a character into an entry field.
constexpr bool is_printable(int code) { return code >= 32 && code <= 255 && code != 127; }

}  // namespace qv::ctl
