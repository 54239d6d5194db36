// os_clock.cpp: the system clock and retry_until.
#include "os_clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace qv {
namespace {

// Polls an attempt until it succeeds or its time is up, taking both the time and the pauses from
// the clock passed in, so that real and virtual clocks run the same loop.
constexpr int kLongestPauseMs = 10;

class SystemClock final : public OsClock {
 public:
  std::int64_t now_ms() override {
    const auto t = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
  }
  void sleep_ms(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

OsClock& system_clock() {
  static SystemClock clock;
  return clock;
}

bool retry_until(OsClock& clock, int timeout_ms, const std::function<bool()>& attempt) {
  const std::int64_t deadline = clock.now_ms() + timeout_ms;
  for (int tries = 1;; ++tries) {
    if (attempt()) return true;
    const std::int64_t left = deadline - clock.now_ms();
    if (left <= 0) return false;
    // With 4 ms left after try 25 the pause is min(25, 10, 4) = 4 ms, so one more attempt falls on
    // the deadline.
    clock.sleep_ms(static_cast<int>(std::min<std::int64_t>({tries, kLongestPauseMs, left})));
  }
}

}  // namespace qv
