// clock.h: the time source behind every timed key wait.
//
// The console never reads the system time itself: a wait with a limit asks its Clock for
// "now" in milliseconds. Programs use RealClock; tests use VirtualClock, which stands still
// until something advances it (the headless back end does so when a wait times out), so a
// 30-second wait costs nothing and its expiry can be asserted.
// Invariants:
//  1. now_ms() never goes backwards.
//  2. A VirtualClock starts at 0 and moves only through advance_ms / advance_to.
#pragma once

#include <cstdint>

namespace qv {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t now_ms() const = 0;
};

class RealClock final : public Clock {
 public:
  std::int64_t now_ms() const override;  // monotonic, not the time of day
};

class VirtualClock final : public Clock {
 public:
  std::int64_t now_ms() const override { return now_; }
  void advance_ms(std::int64_t ms) {
    if (ms > 0) now_ += ms;
  }
  void advance_to(std::int64_t t) {
    if (t > now_) now_ = t;
  }

 private:
  std::int64_t now_ = 0;
};

}  // namespace qv
