// index_fit.cpp: the box that says why an index cannot order a table.
#include "index_fit.h"

#include <vector>

#include "notice_box.h"
#include "text_wrap.h"

namespace qv {

void index_refusal(Program& p, const std::string& why) {
  Box box = kIndexRefusalBox;
  std::vector<std::string> text = wrap_text(why, box.right - box.left - 3);
  if (text.size() > kIndexRefusalMostLines) text.resize(kIndexRefusalMostLines);
  text.emplace_back();
  text.emplace_back(kIndexRefusalLast);
  std::vector<PlacedText> lines;
  for (std::size_t i = 0; i < text.size(); ++i)
    lines.push_back({box.top + 1 + static_cast<int>(i), box.left + 2, text[i]});
  box.bottom = box.top + static_cast<int>(text.size()) + 1;
  show_notice(p, {.frame = p.S.SINGLEBOX,
                  .box = box,
                  .lines = lines,
                  .seconds = 0,
                  .bell = true,
                  .then_colour = p.S.YELLOWBLUE});
}

}  // namespace qv
