// keys.h: the key codes that the key waits return.
//
// Codes of the PC keyboard as the program's procedures test them: printable characters are
// their code page 437 byte (32..255), control keys the numbers below. Every decoder (terminal
// sequences, scripted keys of the headless back end) produces exactly these codes.
// Invariants:
//  1. F1 is 28; F2..F10 are -1..-9; Shift-F1..Shift-F10 are -10..-19; Ctrl-F1..Ctrl-F10 are
//     -20..-29; Alt-F1..Alt-F10 are -30..-39.
//  2. A raw control byte 1..31 read from the terminal is its own code (Ctrl-C is 3, the same
//     as PgDn), except that DEL (127) and BS (8) both give Backspace (8).
//  3. Alt with a letter or digit is 256 plus the key's scan code on the PC keyboard (Alt-A is
//     286, Alt-X 301, Alt-1 376, as Shift-Tab is 256 + 15); no procedure acts on these codes.
//  4. A typed character that code page 437 has no byte for is K_LETTER plus its Unicode code
//     point (Cyrillic Ж is K_LETTER + 0x416, the euro sign K_LETTER + 0x20AC). Only a field
//     drawn in a table's code page takes it, as that page's byte (entry_read.h).
#pragma once

namespace qv {

inline constexpr int K_LETTER = 0x10000;  // above every other code
constexpr bool is_letter_key(int code) { return code >= K_LETTER; }

inline constexpr int K_CTRL_RIGHT = 2;
inline constexpr int K_PGDN = 3;
inline constexpr int K_RIGHT = 4;
inline constexpr int K_UP = 5;
inline constexpr int K_END = 6;
inline constexpr int K_HOME = 1;
inline constexpr int K_DEL = 7;
inline constexpr int K_BS = 8;
inline constexpr int K_TAB = 9;
inline constexpr int K_CTRL_ENTER = 10;
inline constexpr int K_ENTER = 13;
inline constexpr int K_PGUP = 18;
inline constexpr int K_LEFT = 19;
inline constexpr int K_INS = 22;
inline constexpr int K_CTRL_END = 23;
inline constexpr int K_DOWN = 24;
inline constexpr int K_CTRL_LEFT = 26;
inline constexpr int K_ESC = 27;
inline constexpr int K_F1 = 28;
inline constexpr int K_CTRL_HOME = 29;
inline constexpr int K_CTRL_PGDN = 30;
inline constexpr int K_CTRL_PGUP = 31;
inline constexpr int K_SHIFT_TAB = 271;

// Function key n (1..10), plain and with Shift, Ctrl or Alt.
constexpr int K_F(int n) { return n == 1 ? K_F1 : -(n - 1); }
constexpr int K_SH_F(int n) { return -(9 + n); }
constexpr int K_CTRL_F(int n) { return -(19 + n); }
constexpr int K_ALT_F(int n) { return -(29 + n); }

// Alt with a letter (either case) or a digit; 0 for a character that has no Alt code.
constexpr int K_ALT(char c) {
  constexpr const char* kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr int kFirstScan[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (c >= '1' && c <= '9') return 256 + 120 + (c - '1');
  if (c == '0') return 256 + 129;
  for (int r = 0; r < 3; ++r)
    for (int i = 0; kRows[r][i] != 0; ++i)
      if (kRows[r][i] == c) return 256 + kFirstScan[r] + i;
  return 0;
}

// Alt+1 .. Alt+9 and Alt+0 stand for F1 .. F10, for terminals and desktops that take the
// function keys for themselves or have none; every other code is itself.
constexpr int function_key_of_alt_digit(int code) {
  if (code >= K_ALT('1') && code <= K_ALT('9')) return K_F(code - K_ALT('1') + 1);
  if (code == K_ALT('0')) return K_F(10);
  return code;
}

inline constexpr int K_F2 = K_F(2);
inline constexpr int K_F3 = K_F(3);
inline constexpr int K_F4 = K_F(4);
inline constexpr int K_F5 = K_F(5);
inline constexpr int K_F6 = K_F(6);
inline constexpr int K_F7 = K_F(7);
inline constexpr int K_F8 = K_F(8);
inline constexpr int K_F9 = K_F(9);
inline constexpr int K_F10 = K_F(10);
inline constexpr int K_SH_F1 = K_SH_F(1);
inline constexpr int K_SH_F2 = K_SH_F(2);

}  // namespace qv
