// notice_box.cpp: the notice box, and the "already in use" box.
#include "notice_box.h"

#include <vector>

#include "screen_functions.h"
#include "text_wrap.h"

namespace qv {

void show_notice(Program& p, const Notice& n) {
  // The image is taken before anything is drawn, otherwise the box itself would be put back.
  const std::string screen = n.restore ? p.console.save_screen_image() : std::string();
  if (n.bell) p.console.bell();
  p.draw_box(n.frame, n.box, p.S.YELLOWRED, true);
  for (const PlacedText& line : n.lines) p.say(line);
  if (!n.table_text.text.empty())
    p.console.write(n.table_text.row, n.table_text.col, n.table_text.text,
                    p.console.standard_attr(), n.table_code_page);
  // Set only after all the text is drawn, so the box keeps its own colours while the key wait
  // runs.
  if (!n.then_colour.empty()) p.colour(std::string(n.then_colour));
  p.console.inkey(n.seconds);
  if (n.restore) p.console.restore_screen_image(screen);
}

void in_use_notice(Program& p, std::string_view name, std::string_view frame,
                   std::string_view then_colour) {
  // The line below only views this string; it lives until show_notice has returned, which is after
  // the wait.
  const std::string text = std::string(name) + std::string(kInUseText.text);
  const PlacedText lines[] = {{kInUseText.row, kInUseText.col, text}};
  show_notice(p, {.frame = frame,
                  .box = kInUseBox,
                  .lines = lines,
                  .seconds = 15,
                  .then_colour = then_colour});
}

void hidden_record_notice(Program& p) {
  show_notice(p, {.frame = p.S.SINGLEBOX,
                  .box = kHiddenBox,
                  .lines = kHiddenLines,
                  .seconds = 10,
                  .bell = true,
                  .then_colour = p.S.WHITEBLUE});
}

void reason_notice(Program& p, const std::string& why) {
  Box box = kReasonBox;
  // Text starts two columns inside the left edge and stops two before the right one: edges at 10
  // and 50 leave columns 12 to 48, which is 50 - 10 - 3 = 37.
  std::vector<std::string> text = wrap_text(why, box.right - box.left - 3);
  // The cut comes before the blank line and the closing line are added, so a long reason cannot
  // push those out.
  if (text.size() > kReasonMostLines) text.resize(kReasonMostLines);
  text.emplace_back();
  text.emplace_back(kReasonLast);
  std::vector<PlacedText> lines;
  for (std::size_t i = 0; i < text.size(); ++i)
    lines.push_back({box.top + 1 + static_cast<int>(i), box.left + 2, text[i]});
  // The box shrinks or grows to its text: two wrapped lines make four rows with the closing pair,
  // so the bottom edge is at top + 5.
  box.bottom = box.top + static_cast<int>(text.size()) + 1;
  show_notice(p, {.frame = p.S.SINGLEBOX,
                  .box = box,
                  .lines = lines,
                  .seconds = 0,
                  .bell = true,
                  .then_colour = p.S.YELLOWBLUE});
}

}  // namespace qv
