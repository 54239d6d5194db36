// key_decoder.h: terminal input bytes to key codes (keys.h).
//
// Terminals send a key as one byte, a UTF-8 character or an escape sequence. The decoder
// knows the sequence families of the common emulators and of tmux by their structure and
// adds the sequences that the terminal's terminfo entry names:
//
//   | Form                          | Keys                                                |
//   |-------------------------------|-----------------------------------------------------|
//   | ESC [ A..D, ESC O A..D        | arrows; "ESC [ 1 ; m X" with modifier m (5: Ctrl)   |
//   | ESC [ H / F, ESC O H / F      | Home, End (also with ; m)                           |
//   | ESC [ n ~                     | 1 7 Home, 2 Ins, 3 Del, 4 8 End, 5 PgUp, 6 PgDn,    |
//   |                               | 11..15 17..21 F1..F10, 23..26 28 29 31..34          |
//   |                               | Shift-F1..Shift-F10; "ESC [ n ; m ~" modified       |
//   | ESC O P..S, ESC [ 1 ; m P..S  | F1..F4 (m 2: Shift)                                 |
//   | ESC [ [ A..E                  | F1..F5 of the Linux console                         |
//   | ESC [ Z                       | Shift-Tab                                           |
//   | ESC O a..d, ESC [ n ^         | rxvt's Ctrl forms                                   |
//   | byte 127 or 8                 | Backspace (8)                                       |
//   | other bytes 1..31             | themselves (Ctrl-C is 3, PgDn)                      |
//   | UTF-8 character               | its code page 437 byte; none when it has none       |
//   | ESC and a character at once   | that key with Alt (keys.h K_ALT); none when it has  |
//   |                               | no Alt code; ESC ESC is Esc, then the second ESC    |
//
// Modifier m of xterm: m - 1 is a bit set, 1 Shift, 2 Alt, 4 Ctrl.
// Invariants:
//  1. Bytes are consumed in order; a sequence that may still grow is kept until more bytes
//     come or take(true) says that none will (then ESC alone is Esc, 27, and the rest is
//     decoded afresh).
//  2. A complete escape sequence that names no key is dropped whole, never typed as text.
//  3. A sequence added with add_sequence wins over the structural reading of the same bytes;
//     one added with code 0 names a key that has no code (F11, F12) and is dropped whole.
//  4. The terminal's terminfo entry decides first: every function key it names (kf1..kf63)
//     is read as that key, and the structural families only read what it does not name.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class KeyDecoder {
 public:
  void feed(std::string_view bytes) { buffer_.append(bytes); }
  // The keys that the bytes so far make; `no_more` decodes an incomplete tail as it stands.
  std::vector<int> take(bool no_more = false);
  bool holds_partial() const { return !buffer_.empty(); }

  void add_sequence(std::string sequence, int code);

  // Adds the keys of a terminfo entry through `lookup` (capability name -> string, nothing
  // when the entry lacks it): the standard names (kcuu1, khome, kf1, ...) and the extended
  // ones for the Ctrl forms (kLFT5, kHOM5, kPRV5, ...); Shift-F1..F10 from kf13..kf22, or
  // from kf11..kf20 on terminals whose shifted keys follow F10 directly (Linux console, rxvt).
  void add_terminfo(const std::function<std::optional<std::string>(const char*)>& lookup);

 private:
  // Length of the escape sequence at the start of buffer_: >0 complete, 0 needs more bytes,
  // <0 not a sequence (ESC stands alone).
  int sequence_length() const;
  std::optional<int> sequence_key(std::string_view seq) const;

  std::string buffer_;
  std::map<std::string, int, std::less<>> sequences_;
};

// The key of a structural escape sequence, as the table above reads it.
std::optional<int> decode_escape_sequence(std::string_view seq);

}  // namespace qv
