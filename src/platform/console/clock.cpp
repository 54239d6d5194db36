// clock.cpp: the real clock.
#include "clock.h"

#include <chrono>

namespace qv {

std::int64_t RealClock::now_ms() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace qv
