// ntx_fault_test_util.h: the file layer's fault hook set up as a kill or a full disk from the
// n-th write of one file on, for the tests of changes that must be all or nothing.
#pragma once

#include <cerrno>
#include <string>

#include "os_fault_hook.h"

namespace qv::ntx_test {

enum class Failure {
  Kill,  // the process stops: that write and every later operation on any file fail
  FullDisk,  // that write and every later write on any file fail with ENOSPC
};

// Counts the writes of `path`; from write number `fail_from` (1-based) on, fails as
// `failure` says, on every file or (`this_file_only`) on `path` alone. fail_from 0 counts
// only. The hook is cleared when the object goes.
class FailingWrites {
 public:
  FailingWrites(std::string path, int fail_from, Failure failure, bool this_file_only = false)
      : path_(std::move(path)),
        fail_from_(fail_from),
        failure_(failure),
        this_file_only_(this_file_only) {
    set_os_fault_hook([this](OsOp op, const std::string& p) { return decide(op, p); });
  }
  ~FailingWrites() { set_os_fault_hook({}); }
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;

  int writes() const { return writes_; }  // writes of the file counted so far
  bool failed() const { return failing_; }

 private:
  int decide(OsOp op, const std::string& p) {
    if (op == OsOp::Write && p == path_ && !failing_) {
      ++writes_;
      failing_ = fail_from_ > 0 && writes_ >= fail_from_;
    }
    if (!failing_ || (this_file_only_ && p != path_)) return 0;
    if (failure_ == Failure::Kill) return EIO;
    return op == OsOp::Write ? ENOSPC : 0;
  }

  std::string path_;
  int fail_from_;
  Failure failure_;
  bool this_file_only_;
  int writes_ = 0;
  bool failing_ = false;
};

}  // namespace qv::ntx_test
