// escaped_text.cpp: quoting bytes for messages (escaped_text.h).
#include "escaped_text.h"

namespace qv {
namespace {

// Builds an escaped copy of the input in one pass, byte by byte, with append_hex writing the
// escapes for all three public functions. They differ in which bytes they escape, and only
// inert_for_terminal looks at the following byte to decide.
void append_hex(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

bool control(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool c1_control(unsigned char c) { return c >= 0x80 && c <= 0x9F; }

}  // namespace

std::string escaped_bytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    // Where char is signed, a byte such as 0x82 is negative and would pass as below 0x20, so the
    // tests and the hex digits need the unsigned value.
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

std::string inert_for_terminal(std::string_view text, bool utf8) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A CR as the last byte has no LF after it and is escaped.
    const bool line_end = c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
    if ((control(c) && !line_end) || (!utf8 && c1_control(c))) {
      append_hex(out, c);
    } else if (utf8 && c == 0xC2 && i + 1 < text.size() &&
               c1_control(static_cast<unsigned char>(text[i + 1]))) {
      // The increment consumes the second byte too: C2 9B comes out as one \x9B, with C2 dropped.
      append_hex(out, static_cast<unsigned char>(text[++i]));  // the character's code
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace qv
