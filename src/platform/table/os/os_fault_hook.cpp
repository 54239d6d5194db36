// os_fault_hook.cpp: the process-wide fault hook of the file layer.
#include "os_fault_hook.h"

#include <cerrno>

namespace qv {
namespace {

struct Hook {
  OsFaultHook ask;
  unsigned ops = kChangingOps;
};

Hook& hook() {
  static Hook h;
  return h;
}

OsFault ask(OsOp op, const std::string& path) {
  const Hook& h = hook();
  if (!h.ask || (h.ops & os_op_bit(op)) == 0) return {};
  return h.ask(op, path);
}

}  // namespace

void set_os_fault_hook(OsFaultHook h, unsigned ops) {
  hook().ask = std::move(h);
  hook().ops = ops;
}

OsFault injected_write_fault(const std::string& path) { return ask(OsOp::Write, path); }

int injected_os_fault(OsOp op, const std::string& path) {
  const int e = ask(op, path).error;
  if (e != 0) errno = e;
  return e;
}

}  // namespace qv
