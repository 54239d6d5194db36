// os_fault_hook.cpp: the process-wide fault hook of the file layer.
#include "os_fault_hook.h"

#include <cerrno>

namespace qv {
namespace {

OsFaultHook& hook() {
  static OsFaultHook h;
  return h;
}

}  // namespace

void set_os_fault_hook(OsFaultHook h) { hook() = std::move(h); }

OsFault injected_write_fault(const std::string& path) {
  const OsFaultHook& h = hook();
  if (!h) return {};
  return h(OsOp::Write, path);
}

int injected_os_fault(OsOp op, const std::string& path) {
  const OsFaultHook& h = hook();
  if (!h) return 0;
  const int e = h(op, path).error;
  if (e != 0) errno = e;
  return e;
}

}  // namespace qv
