// os_fault_hook.cpp: the process-wide fault hook of the file layer.
#include "os_fault_hook.h"

#include <cerrno>

namespace qv {
namespace {

// Keeps one fault hook and one recorder for the whole process, each in a function-local static
// that is built at first use. The check functions put an operation to the hook before it runs, and
// the record functions pass a finished change to the recorder as an OsEvent.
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
  // With the default kChangingOps (bits 0 to 4, 31), Open is bit 5 (32): 31 & 32 is 0, so the hook
  // is not called and the empty answer means go on.
  if (!h.ask || (h.ops & os_op_bit(op)) == 0) return {};
  return h.ask(op, path);
}

OsRecorder& recorder() {
  static OsRecorder r;
  return r;
}

}  // namespace

void set_os_recorder(OsRecorder r) { recorder() = std::move(r); }

bool os_recording() { return static_cast<bool>(recorder()); }

namespace {
void record(const OsEvent& event) {
  if (recorder()) recorder()(event);
}
}  // namespace

void record_os_event(OsOp op, const std::string& path, std::uint64_t offset,
                     std::string_view bytes) {
  // Returns before the path and bytes are copied into an event nobody would receive.
  if (!recorder()) return;
  OsEvent e;
  e.op = op;
  e.path = path;
  e.offset = offset;
  e.bytes = bytes;
  record(e);
}

void record_os_rename(const std::string& from, const std::string& to) {
  if (!recorder()) return;
  OsEvent e;
  e.op = OsOp::Rename;
  e.path = from;
  e.to = to;
  record(e);
}

void record_os_directory_sync(const std::string& directory) {
  if (!recorder()) return;
  OsEvent e;
  e.op = OsOp::Sync;
  e.path = directory;
  e.directory = true;
  record(e);
}

void set_os_fault_hook(OsFaultHook h, unsigned ops) {
  hook().ask = std::move(h);
  hook().ops = ops;
}

// Hands back the whole answer and leaves errno alone, because the caller also needs the count of
// bytes to write first.
OsFault injected_write_fault(const std::string& path) { return ask(OsOp::Write, path); }

int injected_os_fault(OsOp op, const std::string& path) {
  const int e = ask(op, path).error;
  // An answer of 0 must not disturb the errno already there.
  if (e != 0) errno = e;
  return e;
}

}  // namespace qv
