// os_clock.h: the clock that waits for another station run on, and the one retry loop.
//
// A lock that another station holds only for a moment (the index lock, the memo file's
// allocation lock) is tried again for a while before the user is told. The waiting goes
// through an OsClock, so tests run it on a VirtualOsClock instead of real seconds.
// Invariants:
//  1. retry_until calls `attempt` at once, and again after each pause until it returns true
//     or the deadline has passed; it returns whether an attempt succeeded. At least one
//     attempt is made, whatever the timeout.
//  2. The pauses grow from 1 ms to 10 ms and never run past the deadline.
//  3. A VirtualOsClock moves only when it is slept on (or advanced): never by itself.
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

struct OsClock {
  virtual ~OsClock() = default;
  virtual std::int64_t now_ms() = 0;  // milliseconds from any fixed start, never backwards
  virtual void sleep_ms(int ms) = 0;
};

// The steady clock of the system, with real sleeps.
OsClock& system_clock();

bool retry_until(OsClock& clock, int timeout_ms, const std::function<bool()>& attempt);

// A clock for tests: time stands still until something sleeps on it.
class VirtualOsClock final : public OsClock {
 public:
  std::int64_t now_ms() override { return now_; }
  void sleep_ms(int ms) override {
    now_ += ms;
    slept_ += ms;
  }
  void advance(std::int64_t ms) { now_ += ms; }
  std::int64_t slept_ms() const { return slept_; }  // total of all sleeps

 private:
  std::int64_t now_ = 0;
  std::int64_t slept_ = 0;
};

}  // namespace qv
