// power_loss.cpp: the replay of recorded file-system events into what a disk may hold.
#include "power_loss.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv {
namespace {

// Turns recorded events back into file contents. The constructor takes a snapshot of the folder
// and then sets the process-wide recorder, through which record() collects events with their paths
// cut down to names in the folder. build() replays the first of them in memory over a model of
// names and inodes, where a file sync settles bytes and a directory sync settles names. It then
// writes out the settled names, each with its settled bytes and a random part of the changes that
// came after.
constexpr std::uint64_t kSector = 512;

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void put(std::string& file, std::uint64_t offset, const std::string& bytes) {
  const std::size_t at = static_cast<std::size_t>(offset);
  // A write that starts past the end fills the gap with zero bytes, as a file with a hole reads
  // back.
  if (file.size() < at + bytes.size()) file.resize(at + bytes.size(), '\0');
  file.replace(at, bytes.size(), bytes);
}

void apply(std::string& file, const OsEvent& change) {
  if (change.op == OsOp::Write) put(file, change.offset, change.bytes);
  if (change.op == OsOp::Truncate) file.resize(static_cast<std::size_t>(change.offset), '\0');
}

// The sectors of a write that a power loss let through: each 512-byte sector of the file the
// write touches, in or out by the random source.
void apply_torn(std::string& file, const OsEvent& write, std::mt19937& rng) {
  std::uint64_t at = write.offset;
  const std::uint64_t end = write.offset + write.bytes.size();
  while (at < end) {
    // Cuts at sector boundaries of the file, not of the write: 1024 bytes at offset 256 become
    // 256-512, 512-1024 and 1024-1280.
    const std::uint64_t next = std::min(end, (at / kSector + 1) * kSector);
    if (rng() % 2 == 0)
      put(file, at,
          write.bytes.substr(static_cast<std::size_t>(at - write.offset),
                             static_cast<std::size_t>(next - at)));
    at = next;
  }
}

// One file (an inode): its bytes on the disk and its changes since its last fsync.
struct Inode {
  std::string synced;
  // Pointers into the recorder's events_, which build() does not change, so they stay valid for
  // the whole replay.
  std::vector<const OsEvent*> since;
};

}  // namespace

PowerLossRecorder::PowerLossRecorder(std::string folder) : folder_(std::move(folder)) {
  for (const auto& entry : std::filesystem::directory_iterator(folder_))
    if (entry.is_regular_file()) start_[entry.path().filename().string()] = read_whole(entry);
  // Set after the snapshot, and bound to this object's address, which is why the destructor has to
  // clear it.
  set_os_recorder([this](const OsEvent& e) { record(e); });
}

PowerLossRecorder::~PowerLossRecorder() { set_os_recorder({}); }

void PowerLossRecorder::record(const OsEvent& event) {
  const std::string prefix = folder_ + "/";
  const auto local = [&](const std::string& path) {
    return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : std::string();
  };
  OsEvent e = event;
  if (e.directory) {
    if (e.path != folder_) return;
  } else {
    e.path = local(e.path);
    // Files outside the folder, or in a folder below it, are dropped.
    if (e.path.empty() || e.path.find('/') != std::string::npos) return;
    if (e.op == OsOp::Rename) e.to = local(e.to);
  }
  events_.push_back(std::move(e));
}

std::vector<std::size_t> PowerLossRecorder::sync_points() const {
  std::vector<std::size_t> points;
  // A point is a count of events, so the one just after event i is i + 1.
  for (std::size_t i = 0; i < events_.size(); ++i)
    if (events_[i].op == OsOp::Sync) points.push_back(i + 1);
  return points;
}

void PowerLossRecorder::build(std::size_t point, std::mt19937& rng, const std::string& out) const {
  std::vector<Inode> inodes;
  std::map<std::string, std::size_t> names, on_disk;  // name -> inode: now, and as synced
  for (const auto& [name, bytes] : start_) {
    inodes.push_back({bytes, {}});
    names[name] = on_disk[name] = inodes.size() - 1;
  }
  const auto inode_of = [&](const std::string& name) {
    auto it = names.find(name);
    if (it == names.end()) {  // a file made since: it starts empty
      inodes.push_back({});
      it = names.emplace(name, inodes.size() - 1).first;
    }
    return it->second;
  };
  for (std::size_t i = 0; i < point && i < events_.size(); ++i) {
    const OsEvent& e = events_[i];
    if (e.op == OsOp::Sync && e.directory) {
      // Settles all renames and removals so far at once, since one directory holds all the names.
      on_disk = names;
    } else if (e.op == OsOp::Sync) {
      Inode& inode = inodes[inode_of(e.path)];
      for (const OsEvent* change : inode.since) apply(inode.synced, *change);
      inode.since.clear();
    } else if (e.op == OsOp::Write || e.op == OsOp::Truncate) {
      inodes[inode_of(e.path)].since.push_back(&e);
    } else if (e.op == OsOp::Rename && names.count(e.path)) {
      const std::size_t inode = names[e.path];
      names.erase(e.path);
      // A file that held the new name loses only its entry here; its inode stays in the list,
      // because on_disk may still lead to it until the next directory sync.
      names[e.to] = inode;
    } else if (e.op == OsOp::Remove) {
      names.erase(e.path);
    }
  }
  // Walks on_disk and not names, so a rename without a directory sync after it has no effect here.
  for (const auto& [name, index] : on_disk) {
    std::string bytes = inodes[index].synced;
    for (const OsEvent* change : inodes[index].since) {
      if (change->op == OsOp::Write)
        apply_torn(bytes, *change, rng);
      else if (rng() % 2 == 0)
        apply(bytes, *change);
    }
    std::ofstream(out + "/" + name, std::ios::binary) << bytes;
  }
}

}  // namespace qv
