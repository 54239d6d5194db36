// dbt_memo.cpp: reading and appending memo text.
#include "dbt_memo.h"

#include <algorithm>
#include <cstring>

#include "fault.h"
#include "new_file.h"
#include "ofd_lock.h"
#include "write_undo.h"

namespace qv {
namespace {

constexpr std::uint64_t kAllocationLock = 1000000000ULL;
constexpr int kAllocationPatienceMs = 2000;
// How far the header's next free block may run ahead of the end of the file and still be
// believed: one memo of 64 KB, the most an old program writes at once.
constexpr std::uint64_t kMaxLeadBlocks = 65536 / kMemoBlock;
constexpr std::size_t kScanChunk = 65536;  // the piece a memo's text is read in
constexpr std::size_t kCompactionChunk = 4 << 20;  // what a compaction writes at once

// The allocation lock is held only while a few blocks are written, so a writer that finds
// it taken tries again for a short while instead of failing the user's edit.
class AllocationLock {
 public:
  AllocationLock(TableFile& f, bool shared, OsClock& clock) : f_(f), held_(shared) {
    if (!held_) return;
    if (retry_until(clock, kAllocationPatienceMs, [&] {
          return try_lock(f_.fd(), kAllocationLock, 1, LockKind::Exclusive, f_.name());
        }))
      return;
    throw Fault(FaultKind::Busy, f_.name() + ": memo file busy (another station keeps it locked)");
  }
  ~AllocationLock() {
    if (held_) unlock(f_.fd(), kAllocationLock, 1);
  }
  AllocationLock(const AllocationLock&) = delete;
  AllocationLock& operator=(const AllocationLock&) = delete;

 private:
  TableFile& f_;
  bool held_;
};

// The memos one after another from block 1, buffered; the header last.
class DbtCompaction final : public MemoFile::Compaction {
 public:
  explicit DbtCompaction(TableFile& f) : f_(f) {}
  std::uint32_t put(std::string_view text) override;
  void finish() override {
    f_.write_at(pos_, buf_);
    f_.write_at(0, encode_dbt_header(next_block_));
  }

 private:
  TableFile& f_;
  std::uint32_t next_block_ = 1;
  std::uint64_t pos_ = kMemoBlock;  // where the buffer goes
  std::string buf_;
};

std::uint32_t DbtCompaction::put(std::string_view text) {
  const std::uint32_t first = next_block_;
  const std::string blocks = encode_memo_blocks(text);
  next_block_ += static_cast<std::uint32_t>(blocks.size() / kMemoBlock);
  buf_ += blocks;
  if (buf_.size() >= kCompactionChunk) {
    f_.write_at(pos_, buf_);
    pos_ += buf_.size();
    buf_.clear();
  }
  return first;
}

}  // namespace

std::string encode_dbt_header(std::uint32_t next_free) {
  std::string h(kMemoBlock, '\0');
  for (int i = 0; i < 4; ++i) h[i] = static_cast<char>((next_free >> (8 * i)) & 0xFF);
  h[16] = 0x03;
  return h;
}

std::uint32_t memo_block_count(std::size_t length) {
  return static_cast<std::uint32_t>((length + 2 + kMemoBlock - 1) / kMemoBlock);
}

std::string encode_memo_blocks(std::string_view text) {
  std::string out(text);
  out += "\x1A\x1A";
  out.resize(std::size_t{memo_block_count(text.size())} * kMemoBlock, '\0');
  return out;
}

void DbtMemo::open(const std::string& path, bool writable_required) {
  file_ = TableFile::open_existing(path, writable_required);
}

void DbtMemo::create(const std::string& path, const std::string& mode_like) {
  NewFile f(path, {mode_like});
  write_empty(f.file());
  f.put_new();
  file_ = std::move(f.file());
}

void DbtMemo::write_empty(TableFile& f) const { f.write_at(0, encode_dbt_header(1)); }

std::unique_ptr<MemoFile::Compaction> DbtMemo::compact_into(TableFile& f) const {
  return std::make_unique<DbtCompaction>(f);
}

std::uint32_t DbtMemo::block_count(std::size_t length) const { return memo_block_count(length); }

std::uint32_t DbtMemo::next_free() const {
  unsigned char h[4] = {0, 0, 0, 0};
  file_.read_at(0, h, 4);
  const std::uint32_t stated =
      h[0] | (h[1] << 8) | (h[2] << 16) | (static_cast<std::uint32_t>(h[3]) << 24);
  const std::uint64_t blocks = (file_.size() + kMemoBlock - 1) / kMemoBlock;
  // A number further past the end than another writer can have moved it ahead of its
  // blocks is damage: trusting it would leave a hole of up to two terabytes in the file.
  const std::uint64_t trusted = stated <= blocks + kMaxLeadBlocks ? stated : 0;
  const std::uint64_t next = std::max<std::uint64_t>({trusted, blocks, 1});
  if (next > 0xFFFFFFF0ULL) throw Fault(file_.name() + ": memo file full");
  return static_cast<std::uint32_t>(next);
}

// Calls `piece` with the text of the memo at `block` a piece of at most `chunk` bytes at a
// time, up to its end mark or the end of the file; `piece` returns false to stop early.
template <class Piece>
void DbtMemo::scan_text(std::uint32_t block, std::size_t chunk, Piece piece) const {
  const std::uint64_t size = file_.size();
  const std::uint64_t start = static_cast<std::uint64_t>(block) * kMemoBlock;
  if (block == 0 || start >= size)
    throw Fault(FaultKind::Damaged, file_.name() + ": damaged memo file: block " +
                                        std::to_string(block) + " is past the end of the file");
  char buf[kScanChunk];
  chunk = std::min(chunk, sizeof buf);
  for (std::uint64_t pos = start; pos < size;) {
    const std::size_t n = file_.read_at(pos, buf, chunk);
    if (n == 0) return;
    const void* eof = std::memchr(buf, 0x1A, n);
    const std::size_t text =
        eof ? static_cast<std::size_t>(static_cast<const char*>(eof) - buf) : n;
    if (!piece(std::string_view(buf, text)) || eof) return;
    pos += n;
  }
}

std::string DbtMemo::read(std::uint32_t block) const {
  std::string text;
  scan_text(block, kScanChunk, [&](std::string_view piece) {
    text.append(piece);
    return true;
  });
  return text;  // without a terminator before the end of the file: the text up to there
}

std::uint64_t DbtMemo::text_length(std::uint32_t block) const {
  std::uint64_t length = 0;
  scan_text(block, kScanChunk, [&](std::string_view piece) {
    length += piece.size();
    return true;
  });
  return length;
}

bool DbtMemo::has_text(std::uint32_t block) const {
  bool any = false;
  scan_text(block, 1, [&](std::string_view piece) {
    any = !piece.empty();
    return false;
  });
  return any;
}

bool DbtMemo::allocation_locked_elsewhere() const {
  return locked_elsewhere(file_.fd(), kAllocationLock, 1, file_.name());
}

std::uint32_t DbtMemo::append(std::string_view text, bool shared, OsClock& clock) {
  const std::string blocks = encode_memo_blocks(text);
  AllocationLock lock(file_, shared, clock);
  const std::uint32_t first = next_free();
  const std::uint32_t next = first + static_cast<std::uint32_t>(blocks.size() / kMemoBlock);
  WriteUndo undo(file_);
  try {
    undo.write_at(static_cast<std::uint64_t>(first) * kMemoBlock, blocks);
    undo.write_at(0, encode_dbt_header(next).substr(0, 4));
  } catch (...) {
    undo.undo();  // the size and the next free block as they were
    throw;
  }
  return first;
}

DbtMemo::Extent DbtMemo::extent() const {
  Extent e;
  e.size = file_.size();
  e.next_free = next_free();
  e.head.resize(4);
  e.head.resize(file_.read_at(0, e.head.data(), 4));
  return e;
}

// The header first: cut short after it, the file still reads whole (the next free block is
// never below the file's end).
bool DbtMemo::take_back(const Extent& before, std::uint32_t blocks, bool shared, OsClock& clock) {
  AllocationLock lock(file_, shared, clock);
  if (next_free() != static_cast<std::uint64_t>(before.next_free) + blocks) return false;
  if (blocks == 0 && file_.size() == before.size) return true;  // nothing was appended
  file_.write_at(0, before.head);
  file_.truncate(before.size);
  return true;
}

}  // namespace qv
