// console_backend.h: what shows the adapter model and supplies the keys.
//
// The Console owns the model; a back end only shows it and reads keys. Two exist: the
// terminal (ncursesw) and the headless one of the tests.
// Invariants:
//  1. read_key returns a key code of keys.h, or nothing when `deadline_ms` (on the console's
//     clock) has passed; with no deadline it returns only with a key.
//  2. present() shows the model as it is now; changed() may show it or may wait for a later
//     call (at most a few dozen updates a second), but never blocks for input.
#pragma once

#include <cstdint>
#include <optional>

#include "video_adapter.h"

namespace qv {

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // True when the display can show colours (the console then runs in mode 3, else 7).
  virtual bool has_colour() const = 0;
  virtual void present(const VideoAdapter& adapter) = 0;
  virtual void changed(const VideoAdapter& adapter) = 0;
  // Blocks for the next key, until `deadline_ms` when given.
  virtual std::optional<int> read_key(const VideoAdapter& adapter,
                                      std::optional<std::int64_t> deadline_ms) = 0;
  // A key already typed, without waiting.
  virtual std::optional<int> poll_key() = 0;
  virtual void bell() = 0;
};

}  // namespace qv
