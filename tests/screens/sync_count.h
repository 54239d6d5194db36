// sync_count.h: what the syncs of a command cost and buy, for its screen tests: the syncs the
// file layer makes, counted by file name while a SyncCount lives (through the fault hook,
// which it holds: one at a time), and the points of a power-loss recording to replay.
#pragma once

#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "os_fault_hook.h"
#include "os_path.h"
#include "power_loss.h"

namespace qv::screens {

class SyncCount {
 public:
  SyncCount() {
    set_os_fault_hook(
        [this](OsOp, const std::string& p) {
          ++syncs_[file_name_of(p)];
          return OsFault{};
        },
        os_op_bit(OsOp::Sync));
  }
  ~SyncCount() { set_os_fault_hook({}); }
  SyncCount(const SyncCount&) = delete;
  SyncCount& operator=(const SyncCount&) = delete;
  // The syncs of the files whose names begin with `prefix` (the whole name: one file).
  int of(std::string_view prefix) const {
    int n = 0;
    for (const auto& [name, syncs] : syncs_)
      if (name.rfind(prefix, 0) == 0) n += syncs;
    return n;
  }

 private:
  std::map<std::string, int> syncs_;
};

// The points a power loss is tried at: just after each sync and just before it (where most
// writes are still unsynced), `random` points drawn by `rng`, and `acknowledged`.
inline std::vector<std::size_t> power_loss_points(const PowerLossRecorder& recorder,
                                                  std::mt19937& rng, std::size_t acknowledged,
                                                  int random = 40) {
  std::vector<std::size_t> points = recorder.sync_points();
  for (std::size_t i = 0, n = points.size(); i < n; ++i) points.push_back(points[i] - 1);
  for (int i = 0; i < random; ++i) points.push_back(rng() % (recorder.events() + 1));
  points.push_back(acknowledged);
  return points;
}

}  // namespace qv::screens
