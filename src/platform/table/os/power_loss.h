// power_loss.h: a power-loss simulator for tests: records what the file layer did to the
// files of one folder and builds those files as a power loss at any point could leave them.
//
// Invariants:
//  1. A PowerLossRecorder takes the folder's files as they are when it starts as on the disk
//     (its maker synced them), then records every write, truncation, fsync, rename, removal
//     and directory fsync the file layer makes in that folder (os_fault_hook.h), until it goes.
//  2. build(point) makes the folder as a power loss right after the first `point` recorded
//     events could leave it: every file holds all its changes up to its last fsync before the
//     point, plus any subset (chosen by the random source) of its writes and truncations
//     since, each write torn at 512-byte sectors of the file (any subset of its sectors).
//  3. A rename or removal holds only once a fsync of its directory follows it before the
//     point; until then the names are as they were (a new file not yet named in a synced
//     directory is not there).
//  4. Only one recorder records at a time (it sets the process-wide recorder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "os_fault_hook.h"

namespace qv {

class PowerLossRecorder {
 public:
  explicit PowerLossRecorder(std::string folder);
  ~PowerLossRecorder();
  PowerLossRecorder(const PowerLossRecorder&) = delete;
  PowerLossRecorder& operator=(const PowerLossRecorder&) = delete;

  std::size_t events() const { return events_.size(); }
  // The points just after each fsync (of a file or a directory), in order.
  std::vector<std::size_t> sync_points() const;
  // Writes into the empty folder `out` the files as a power loss after `point` events could
  // leave them, the unsynced writes and sectors chosen by `rng`.
  void build(std::size_t point, std::mt19937& rng, const std::string& out) const;

 private:
  void record(const OsEvent& event);

  std::string folder_;
  std::map<std::string, std::string> start_;  // name in the folder -> bytes when recording began
  std::vector<OsEvent> events_;  // paths as names in the folder
};

}  // namespace qv
