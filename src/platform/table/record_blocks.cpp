// record_blocks.cpp: blocks of records read whole for a scan's jumps.
#include "record_blocks.h"

#include <algorithm>
#include <cstring>

namespace qv {

void RecordBlocks::configure(std::uint64_t first_offset, std::size_t record_length) {
  clear();
  first_offset_ = first_offset;
  record_length_ = std::max<std::size_t>(1, record_length);
  // A record longer than kBlockBytes still gets a block to itself, so per_block_ is at least 1 and
  // can be divided by.
  per_block_ = static_cast<std::uint32_t>(std::max<std::size_t>(1, kBlockBytes / record_length_));
}

void RecordBlocks::clear() {
  blocks_.clear();
  held_ = 0;
  jumps_ = 0;
}

bool RecordBlocks::read(const TableFile& file, std::uint32_t count, std::uint32_t n, char* out) {
  if (n < 1 || n > count) return false;
  // Records count from 1, blocks from 0: with 40 records a block, record 95 is in block 2, whose
  // first is 81, at 14 record lengths in.
  const std::uint32_t b = (n - 1) / per_block_, first = b * per_block_ + 1;
  const std::size_t at = static_cast<std::size_t>(n - first) * record_length_;
  if (b < blocks_.size() && blocks_[b].size() >= at + record_length_) {
    std::memcpy(out, blocks_[b].data() + at, record_length_);
    return true;
  }
  // Only misses count here; the first kJumpsFirst of them return false with `out` untouched.
  if (jumps_ < kJumpsFirst) {
    ++jumps_;
    return false;
  }
  const std::uint32_t records = std::min(per_block_, count - first + 1);
  const std::size_t bytes = static_cast<std::size_t>(records) * record_length_;
  // A block held short, as when `count` was smaller, is read again whole; taking its old size off
  // held_ keeps it from being charged twice.
  const std::size_t had = b < blocks_.size() ? blocks_[b].size() : 0;
  if (held_ - had + bytes > budget_) return false;
  if (b >= blocks_.size()) blocks_.resize(b + 1);
  std::string& block = blocks_[b];
  block.resize(bytes);
  const std::size_t got = file.read_at(
      first_offset_ + static_cast<std::uint64_t>(first - 1) * record_length_, block.data(), bytes);
  // A short read may end inside a record; only whole records stay, so the size checks never pass a
  // torn one.
  block.resize(got - got % record_length_);
  held_ = held_ - had + block.size();
  if (block.size() < at + record_length_) return false;
  std::memcpy(out, block.data() + at, record_length_);
  return true;
}

void RecordBlocks::prefetch(std::uint32_t n) const {
  if (n < 1) return;
  const std::uint32_t b = (n - 1) / per_block_;
  if (b >= blocks_.size()) return;
  const std::size_t at = static_cast<std::size_t>(n - 1 - b * per_block_) * record_length_;
  const std::string& block = blocks_[b];
  if (block.size() < at + record_length_) return;
  for (std::size_t i = 0; i < record_length_; i += 64) __builtin_prefetch(block.data() + at + i);
  // A record may start inside a 64-byte step, so its last byte can lie in a line the loop did not
  // reach.
  __builtin_prefetch(block.data() + at + record_length_ - 1);
}

// Keeps a held copy in step with changed bytes; a record not held is skipped, as read() would take
// it from the file.
void RecordBlocks::patch(std::uint32_t n, std::size_t offset, std::string_view bytes) {
  if (n < 1) return;
  const std::uint32_t b = (n - 1) / per_block_;
  if (b >= blocks_.size()) return;
  const std::size_t at = static_cast<std::size_t>(n - 1 - b * per_block_) * record_length_;
  std::string& block = blocks_[b];
  if (block.size() < at + offset + bytes.size()) return;
  std::memcpy(block.data() + at + offset, bytes.data(), bytes.size());
}

}  // namespace qv
