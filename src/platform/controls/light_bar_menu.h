// light_bar_menu.h: prompts placed on the screen and the light bar that chooses one.
//
// prompt() shows a text at once in the standard colour; choose() puts the bar (the enhanced
// colour) on a prompt and moves it until Enter or Esc:
//
//   | Key                   | Effect                                                   |
//   |-----------------------|----------------------------------------------------------|
//   | Up, Left / Down, Right | previous / next prompt; past either end only with wrap  |
//   | Home / End            | first / last prompt                                      |
//   | a letter              | the next prompt whose first non-blank letter it is,      |
//   |                       | chosen at once                                           |
//   | Enter                 | the prompt under the bar                                 |
//   | Esc                   | 0                                                        |
//   | F1 (bound)            | the binding runs; the bar stays where it was             |
//
// Invariants:
//  1. choose() returns 1..n for the prompt chosen, 0 for Esc and at once when no prompt
//     is pending; the pending prompts are dropped either way.
//  2. The chosen prompt stays shown in the enhanced colour, every other in the standard one.
//  3. The cursor stands on the first character of the prompt under the bar.
#pragma once

#include <string>
#include <vector>

#include "console.h"

namespace qv {

class LightBarMenu {
 public:
  explicit LightBarMenu(Console& console) : console_(console) {}

  void prompt(int row, int col, std::string text);
  // `initial` is the prompt under the bar at the start (1 when out of range).
  int choose(bool wrap, int initial = 1, const WaitContext& where = {});
  int pending() const { return static_cast<int>(prompts_.size()); }
  void clear() { prompts_.clear(); }

 private:
  struct Prompt {
    int row, col;
    std::string text;
  };
  void show(const Prompt& p, bool bar);
  // 0-based, -1 when none.
  static int by_letter(const std::vector<Prompt>& prompts, int current, int key);

  Console& console_;
  std::vector<Prompt> prompts_;
};

}  // namespace qv
