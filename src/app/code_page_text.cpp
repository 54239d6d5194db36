// code_page_text.cpp: the character or byte that stopped a conversion, named.
#include "code_page_text.h"

#include <cstdio>

#include "code_page.h"
#include "fault.h"

namespace qv {

// Words the failure of a UTF-8 conversion: in_code_page hands over the offset where from_utf8
// stopped, and the bytes there decide between a character the code page lacks and a byte that is
// not UTF-8. `at` must lie inside `text`, as text[at] is read unchecked.
std::string unconvertible(std::string_view text, std::size_t at, int code_page) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  // A sequence cut off by the end of the text is not whole: E2 82 needs three bytes, so 0xE2 is
  // reported.
  bool whole = length > 0 && at + length <= text.size();
  for (std::size_t i = 1; whole && i < length; ++i)
    whole = (static_cast<unsigned char>(text[at + i]) & 0xC0) == 0x80;
  if (!whole) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", lead);
    return std::string("the byte ") + hex + " is not UTF-8";
  }
  return "\"" + std::string(text.substr(at, length)) + "\" has no place in code page " +
         std::to_string(code_page);
}

std::string in_code_page(const CodePage& code_page, std::string_view utf8,
                         const std::string& what) {
  std::size_t bad = 0;
  std::optional<std::string> bytes = code_page.from_utf8(utf8, &bad);
  if (!bytes) throw Fault(what + ": " + unconvertible(utf8, bad, code_page.number()));
  return std::move(*bytes);
}

}  // namespace qv
