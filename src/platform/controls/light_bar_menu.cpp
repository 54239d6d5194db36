// light_bar_menu.cpp: the light-bar menu.
#include "light_bar_menu.h"

#include <cctype>

#include "control_keys.h"

namespace qv {

// Shows prompts as they are added and then lets one be picked. Choosing takes over the whole
// pending list, then loops: redraw every prompt, place the cursor, act on one key. A second choice
// therefore needs new prompts first.
void LightBarMenu::prompt(int row, int col, std::string text) {
  prompts_.push_back({row, col, std::move(text)});
  show(prompts_.back(), false);
}

void LightBarMenu::show(const Prompt& p, bool bar) {
  console_.write(p.row, p.col, p.text, bar ? console_.enhanced_attr() : console_.standard_attr());
}

int LightBarMenu::by_letter(const std::vector<Prompt>& prompts, int current, int key) {
  // The range test must come before isalnum, which is defined only for unsigned char values and
  // EOF.
  if (key < 32 || key > 255 || !std::isalnum(key)) return -1;
  const int n = static_cast<int>(prompts.size());
  // The search starts after the bar and reaches the current prompt last: with three prompts and
  // current 2 it tries 0, 1, 2.
  for (int k = 1; k <= n; ++k) {
    const int i = (current + k) % n;
    const std::string& t = prompts[i].text;
    const auto first = t.find_first_not_of(' ');
    if (first != std::string::npos &&
        std::toupper(static_cast<unsigned char>(t[first])) == std::toupper(key))
      return i;
  }
  return -1;
}

int LightBarMenu::choose(bool wrap, int initial, const WaitContext& where) {
  std::vector<Prompt> prompts;
  prompts.swap(prompts_);  // a binding that runs a menu of its own sees none of these
  const int n = static_cast<int>(prompts.size());
  if (n == 0) return 0;
  int current = initial >= 1 && initial <= n ? initial - 1 : 0;
  int chosen = -1;
  for (;;) {
    for (int i = 0; i < n; ++i) show(prompts[i], i == current);
    console_.set_cursor(prompts[current].row, prompts[current].col);
    // Tested after drawing, so a prompt picked by letter gets the bar before the call returns.
    if (chosen >= 0) break;
    const int key = console_.wait_state_key(where);
    switch (key) {
      case K_UP:
      case K_LEFT: current = current > 0 ? current - 1 : (wrap ? n - 1 : 0); break;
      case K_DOWN:
      case K_RIGHT: current = current < n - 1 ? current + 1 : (wrap ? 0 : n - 1); break;
      case K_HOME: current = 0; break;
      case K_END: current = n - 1; break;
      case K_ENTER: chosen = current; break;
      case K_ESC: return 0;
      default:
        if (const int i = by_letter(prompts, current, key); i >= 0) current = chosen = i;
        break;
    }
  }
  return chosen + 1;
}

}  // namespace qv
