// control_keys.h: the key codes the controls act on.
//
// These are the codes the console's key reading returns; the controls only compare against
// them. Printable characters arrive as their character codes (32..255).
#pragma once

namespace qv::keys {

inline constexpr int kHome = 1;
inline constexpr int kCtrlRight = 2;
inline constexpr int kPgDn = 3;
inline constexpr int kRight = 4;
inline constexpr int kUp = 5;
inline constexpr int kEnd = 6;
inline constexpr int kDel = 7;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kLeft = 19;
inline constexpr int kIns = 22;
inline constexpr int kCtrlEnd = 23;
inline constexpr int kDown = 24;
inline constexpr int kCtrlY = 25;
inline constexpr int kCtrlLeft = 26;
inline constexpr int kEsc = 27;
inline constexpr int kF1 = 28;
inline constexpr int kCtrlHome = 29;
inline constexpr int kCtrlPgDn = 30;
inline constexpr int kCtrlPgUp = 31;
inline constexpr int kPgUp = 18;
inline constexpr int kShiftTab = 271;

// A key that types a character into an entry field.
constexpr bool is_printable(int code) { return code >= 32 && code <= 255 && code != 127; }

}  // namespace qv::keys
