// fault.h: the one exception type of the engine and the platform.
//
// A Fault is raised for what the design calls a fault: a write without the lock, pack or zap
// without exclusive use, an expression that cannot be compiled or evaluated, a damaged or
// unreadable file, an I/O error, a number too wide for its field. Outcomes that callers test
// (a refused open or lock, a missed seek, a timed-out key wait) are return values instead.
//
// Invariant: message() is the text shown on the error line, fit to be displayed as it is.
#pragma once

#include <stdexcept>
#include <string>

namespace qv {

class Fault : public std::runtime_error {
 public:
  explicit Fault(const std::string& message) : std::runtime_error(message) {}
  const char* message() const noexcept { return what(); }
};

}  // namespace qv
