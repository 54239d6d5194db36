// controls.h: the controls of one console, with the settings they share.
//
// One Controls object per console holds the pending entry fields, the pending menu
// prompts and the settings the program switches at the start of every pass (menu wrap) or
// the user switches while typing (insert mode, inside EntryRead). It ties the console's
// screen clear to the entry fields, so a clear drops them.
//
// Invariants:
//  1. While a Controls object lives, Console::clear_screen() drops the pending entry fields.
//  2. Wrap is off until set_wrap(true), as the platform starts.
#pragma once

#include "console.h"
#include "entry_read.h"
#include "light_bar_menu.h"

namespace qv {

class Controls {
 public:
  explicit Controls(Console& console);
  ~Controls();
  Controls(const Controls&) = delete;
  Controls& operator=(const Controls&) = delete;

  Console& console() { return console_; }
  EntryRead& fields() { return fields_; }
  LightBarMenu& menu() { return menu_; }

  bool wrap() const { return wrap_; }
  void set_wrap(bool on) { wrap_ = on; }

  // The menu of the pending prompts, with the wrap setting.
  int menu_to(int initial = 1, const WaitContext& where = {}) {
    return menu_.choose(wrap_, initial, where);
  }
  int read(const WaitContext& where = {}) { return fields_.read(where); }

 private:
  Console& console_;
  EntryRead fields_;
  LightBarMenu menu_;
  bool wrap_ = false;
};

}  // namespace qv
