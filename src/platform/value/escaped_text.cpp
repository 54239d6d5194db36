// escaped_text.cpp: quoting bytes for messages (escaped_text.h).
#include "escaped_text.h"

namespace qv {
namespace {

// The high nibble comes first, so byte 0x1A appends the four characters \x1A. The parameter is
// unsigned so that c >> 4 stays within 0..15, a valid index into kHex, for bytes from 0x80 up.
void append_hex(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

bool control(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::string escaped_bytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\')
      out += "\\\\";
    else if (control(c) || c >= 0x80)
      append_hex(out, c);
    else
      out += ch;
  }
  return out;
}

// Backslashes pass through unchanged, so a typed \x09 and a real tab give the same result.
std::string escaped_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (control(c))
      append_hex(out, c);
    else
      out += ch;
  }
  return out;
}

}  // namespace qv
