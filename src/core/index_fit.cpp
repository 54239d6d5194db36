// index_fit.cpp: the box that says why an index cannot order a table.
#include "index_fit.h"

#include <vector>

#include "notice_box.h"
#include "text_wrap.h"

namespace qv {

// Wraps the reason into a box that grows downward with its text and hands it to show_notice, which
// waits for a key without a time limit and then puts the covered screen back.
void index_refusal(Program& p, const std::string& why) {
  constexpr int kTop = 9, kLeft = 25, kRight = 78, kMostLines = 10;
  // 78 - 25 - 3 = 50 columns: text fills 27 to 76, leaving one blank inside each side of the
  // frame.
  std::vector<std::string> text = wrap_text(why, kRight - kLeft - 3);
  // With the blank line and the key line there are at most 12 lines, so the bottom edge is at most
  // row 9 + 12 + 1 = 22.
  if (text.size() > kMostLines) text.resize(kMostLines);
  text.emplace_back();
  text.emplace_back("<RETURN>");
  std::vector<PlacedText> lines;
  // Each entry only views its string in `text`, so `text` must be complete before this loop and
  // outlive the notice.
  for (std::size_t i = 0; i < text.size(); ++i)
    lines.push_back({kTop + 1 + static_cast<int>(i), kLeft + 2, text[i]});
  show_notice(p, {.frame = p.S.SINGLEBOX,
                  .top = kTop,
                  .left = kLeft,
                  .bottom = kTop + static_cast<int>(text.size()) + 1,
                  .right = kRight,
                  .lines = lines,
                  .seconds = 0,
                  .bell = true,
                  .then_colour = p.S.YELLOWBLUE});
}

}  // namespace qv
