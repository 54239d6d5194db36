// list_chooser.cpp: the list chooser.
#include "list_chooser.h"

#include <algorithm>
#include <cctype>

#include "control_keys.h"

namespace qv {

// Lets the user pick one text from a scrolling window. Each pass of the loop draws the visible
// rows, waits for a key and hands any movement to the chooser state, which keeps bar and window
// consistent. The array form first reduces its list to texts and then uses the same loop.
std::vector<std::string> leading_texts(const ValueArray& list) {
  std::vector<std::string> out;
  for (int i = 1; i <= list.size(); ++i) {
    const Value& v = list[i];
    if (!v.is_character() || v.text().empty()) break;
    out.push_back(v.text());
  }
  return out;
}

// With 10 entries, 4 rows and top 0, moving to entry 5 sets top to 2, so entries 2 to 5 show. The
// inner max keeps the upper bound from dropping below 0 on an empty list, which clamp does not
// allow.
void ChooserState::move_to(int entry) {
  current = std::clamp(entry, 0, std::max(0, count - 1));
  if (current < top) top = current;
  if (current >= top + rows) top = current - rows + 1;
  top = std::clamp(top, 0, std::max(0, count - rows));
}

namespace {

int next_starting_with(const std::vector<std::string>& items, int current, int key) {
  const int n = static_cast<int>(items.size());
  const int want = std::toupper(key);
  for (int k = 1; k <= n; ++k) {
    const int i = (current + k) % n;
    const std::string& t = items[i];
    const auto first = t.find_first_not_of(' ');
    if (first != std::string::npos && std::toupper(static_cast<unsigned char>(t[first])) == want)
      return i;
  }
  return current;
}

}  // namespace

int achoice(Console& console, int top, int left, int bottom, int right,
            const std::vector<std::string>& items, const WaitContext& where) {
  bottom = std::min(bottom, 24);
  right = std::min(right, 79);
  if (items.empty() || top < 0 || top > 24 || left < 0 || left > 79 || bottom < top || right < left)
    return 0;
  const int width = right - left + 1;
  ChooserState st;
  st.count = static_cast<int>(items.size());
  // Never more rows than entries, so top + r stays a valid index while drawing.
  st.rows = std::min(bottom - top + 1, st.count);
  for (;;) {
    for (int r = 0; r < st.rows; ++r) {
      const int i = st.top + r;
      std::string text = items[i].substr(0, width);
      text.resize(width, ' ');
      console.write(top + r, left, text,
                    i == st.current ? console.enhanced_attr() : console.standard_attr());
    }
    console.set_cursor(top + st.current - st.top, left);
    const int key = console.wait_state_key(where);
    switch (key) {
      case K_UP: st.move_to(st.current - 1); break;
      case K_DOWN: st.move_to(st.current + 1); break;
      case K_PGUP:
        // The window moves before the bar so that the bar keeps its row: with 4 rows, top 4 and
        // entry 5 become top 0 and entry 1. Moving the bar alone would scroll only as far as
        // needed to show it.
        st.top = std::max(0, st.top - st.rows);
        st.move_to(st.current - st.rows);
        break;
      case K_PGDN:
        st.top = std::min(std::max(0, st.count - st.rows), st.top + st.rows);
        st.move_to(st.current + st.rows);
        break;
      case K_HOME:
      case K_CTRL_PGUP: st.move_to(0); break;
      case K_END:
      case K_CTRL_PGDN: st.move_to(st.count - 1); break;
      case K_ENTER: return st.current + 1;
      case K_ESC: return 0;
      default:
        // A letter only moves the bar, and the search begins after the current entry, so repeating
        // it steps through the matches.
        if (key > 32 && key < 256 && std::isalnum(key))
          st.move_to(next_starting_with(items, st.current, key));
        break;
    }
  }
}

int achoice(Console& console, int top, int left, int bottom, int right, const ValueArray& list,
            const WaitContext& where) {
  // Since the texts are an unbroken run from element 1, the number returned is also the element's
  // index in the array.
  return achoice(console, top, left, bottom, right, leading_texts(list), where);
}

}  // namespace qv
