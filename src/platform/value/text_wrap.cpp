// text_wrap.cpp: breaking a text into lines.
#include "text_wrap.h"

namespace qv {

std::vector<std::string> wrap_text(std::string_view text, int width) {
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 1;
  std::vector<std::string> lines;
  while (text.size() > w) {
    std::size_t cut = text.rfind(' ', w);  // a blank at `w` ends a full line exactly
    const bool at_blank = cut != std::string_view::npos && cut > 0;
    if (!at_blank) cut = w;
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(at_blank ? cut + 1 : cut);
  }
  lines.emplace_back(text);
  return lines;
}

}  // namespace qv
