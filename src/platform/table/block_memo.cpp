// block_memo.cpp: blocks, the next free block, appending, taking back and compacting, for
// every memo format.
#include "block_memo.h"

#include <algorithm>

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
constexpr std::uint64_t kMaxLeadBytes = 65536;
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

// The memos one after another from the first block, buffered; the header last.
class BlockCompaction final : public MemoFile::Compaction {
 public:
  BlockCompaction(const BlockMemo& format, TableFile& f)
      : format_(format),
        f_(f),
        next_block_(format.first_block()),
        pos_(std::uint64_t{next_block_} * format.block_size()) {}
  std::uint32_t put(std::string_view text) override;
  void finish() override {
    f_.write_at(pos_, buf_);
    f_.write_at(0, format_.encode_header(next_block_));
  }

 private:
  const BlockMemo& format_;
  TableFile& f_;
  std::uint32_t next_block_;
  std::uint64_t pos_;  // where the buffer goes
  std::string buf_;
};

std::uint32_t BlockCompaction::put(std::string_view text) {
  const std::uint32_t first = next_block_;
  const std::string blocks = format_.encode_blocks(text);
  const std::uint64_t next = first + blocks.size() / format_.block_size();
  if (next > 0xFFFFFFF0ULL) throw Fault(f_.name() + ": memo file full");
  next_block_ = static_cast<std::uint32_t>(next);
  buf_ += blocks;
  if (buf_.size() >= kCompactionChunk) {
    f_.write_at(pos_, buf_);
    pos_ += buf_.size();
    buf_.clear();
  }
  return first;
}

}  // namespace

void BlockMemo::open(const std::string& path, bool writable_required) {
  file_ = TableFile::open_existing(path, writable_required);
  read_layout();
}

void BlockMemo::create(const std::string& path, const std::string& mode_like) {
  NewFile f(path, {mode_like});
  write_empty(f.file());
  f.put_new();
  file_ = std::move(f.file());
}

void BlockMemo::write_empty(TableFile& f) const { f.write_at(0, encode_header(first_block())); }

std::unique_ptr<MemoFile::Compaction> BlockMemo::compact_into(TableFile& f) const {
  return std::make_unique<BlockCompaction>(*this, f);
}

std::uint32_t BlockMemo::block_count(std::size_t length) const {
  return static_cast<std::uint32_t>((stored_length(length) + block_size_ - 1) / block_size_);
}

std::string BlockMemo::encode_blocks(std::string_view text) const {
  std::string out = stored_bytes(text);
  out.resize(std::size_t{block_count(text.size())} * block_size_, '\0');
  return out;
}

void BlockMemo::damaged(const std::string& what) const {
  throw Fault(FaultKind::Damaged, file_.name() + ": damaged memo file: " + what);
}

std::uint64_t BlockMemo::blocks_in_file() const {
  return (file_.size() + block_size_ - 1) / block_size_;
}

std::uint64_t BlockMemo::block_start(std::uint32_t block) const {
  const std::uint64_t start = std::uint64_t{block} * block_size_;
  if (block < first_block()) damaged("block " + std::to_string(block) + " lies in the header");
  if (start >= file_.size())
    damaged("block " + std::to_string(block) + " is past the end of the file");
  return start;
}

std::uint32_t BlockMemo::stated_next_free() const {
  unsigned char h[4] = {0, 0, 0, 0};
  file_.read_at(0, h, 4);
  return decode_next_free(h);
}

std::uint32_t BlockMemo::next_free() const {
  const std::uint32_t stated = stated_next_free();
  const std::uint64_t blocks = blocks_in_file();
  // A number further past the end than another writer can have moved it ahead of its
  // blocks is damage: trusting it would leave a hole of up to terabytes in the file.
  const std::uint64_t lead = std::max<std::uint64_t>(1, kMaxLeadBytes / block_size_);
  const std::uint64_t trusted = stated <= blocks + lead ? stated : 0;
  const std::uint64_t next = std::max<std::uint64_t>({trusted, blocks, first_block()});
  if (next > 0xFFFFFFF0ULL) throw Fault(file_.name() + ": memo file full");
  return static_cast<std::uint32_t>(next);
}

bool BlockMemo::allocation_locked_elsewhere() const {
  return locked_elsewhere(file_.fd(), kAllocationLock, 1, file_.name());
}

std::uint32_t BlockMemo::append(std::string_view text, bool shared, OsClock& clock) {
  return write_memo(text, shared, clock, true);
}

std::uint32_t BlockMemo::append_unsynced(std::string_view text, bool shared, OsClock& clock) {
  return write_memo(text, shared, clock, false);
}

std::uint32_t BlockMemo::write_memo(std::string_view text, bool shared, OsClock& clock,
                                    bool synced) {
  const std::string blocks = encode_blocks(text);
  AllocationLock lock(file_, shared, clock);
  const std::uint32_t first = next_free();
  const std::uint64_t next = first + blocks.size() / block_size_;
  if (next > 0xFFFFFFF0ULL) throw Fault(file_.name() + ": memo file full");
  WriteUndo undo(file_);
  try {
    undo.write_at(std::uint64_t{first} * block_size_, blocks);
    undo.write_at(0, encode_header(static_cast<std::uint32_t>(next)).substr(0, 4));
    // On the disk before the record that will point at it: a power loss may then lose the
    // record's write, never the text it points at.
    if (synced) file_.sync();
  } catch (...) {
    undo.undo();  // the size and the next free block as they were
    throw;
  }
  return first;
}

BlockMemo::Extent BlockMemo::extent() const {
  Extent e;
  e.size = file_.size();
  e.next_free = next_free();
  e.head.resize(4);
  e.head.resize(file_.read_at(0, e.head.data(), 4));
  return e;
}

// The header first: cut short after it, the file still reads whole (the next free block is
// never below the file's end).
bool BlockMemo::take_back(const Extent& before, std::uint32_t blocks, bool shared, OsClock& clock) {
  AllocationLock lock(file_, shared, clock);
  if (next_free() != static_cast<std::uint64_t>(before.next_free) + blocks) return false;
  if (blocks == 0 && file_.size() == before.size) return true;  // nothing was appended
  file_.write_at(0, before.head);
  file_.truncate(before.size);
  return true;
}

std::string BlockMemo::check_header() const {
  const std::uint64_t stated = stated_next_free();
  const std::uint64_t lead = std::max<std::uint64_t>(1, kMaxLeadBytes / block_size_);
  if (stated < first_block())
    return "the next free block " + std::to_string(stated) + " lies in the header";
  if (stated > blocks_in_file() + lead)
    return "the next free block " + std::to_string(stated) + " is far past the end of the file (" +
           std::to_string(blocks_in_file()) + " blocks)";
  return "";
}

std::string BlockMemo::check_memo(std::uint32_t block, std::uint64_t& end) const {
  end = std::uint64_t{block} + 1;
  if (block < first_block())
    return "points at memo block " + std::to_string(block) + ", in the header of " + file_.name();
  if (block < blocks_in_file()) return "";
  return "points at memo block " + std::to_string(block) + ", past the end of " + file_.name() +
         " (" + std::to_string(blocks_in_file()) + " blocks)";
}

std::string BlockMemo::check_next_free(std::uint64_t end) const {
  const std::uint32_t stated = stated_next_free();
  if (stated >= end) return "";
  return "the next free block " + std::to_string(stated) +
         " lies inside memos in use (up to block " + std::to_string(end) +
         "): another program would write over them";
}

// --- memos of a stated length --------------------------------------------------------

std::string SizedMemo::stored_bytes(std::string_view text) const {
  if (text.size() > 0xFFFFFFFFULL - 8) throw Fault(file_.name() + ": a memo of 4 GB or more");
  return memo_header(static_cast<std::uint32_t>(text.size())).append(text);
}

std::string SizedMemo::read(std::uint32_t block) const {
  const Span s = locate(block);
  std::string text(static_cast<std::size_t>(s.length), '\0');
  if (file_.read_at(s.offset, text.data(), text.size()) != text.size())
    damaged("block " + std::to_string(block) + " ends before its text");
  return text;
}

std::uint64_t SizedMemo::text_length(std::uint32_t block) const { return locate(block).length; }

bool SizedMemo::has_text(std::uint32_t block) const { return locate(block).length != 0; }

std::string SizedMemo::check_memo(std::uint32_t block, std::uint64_t& end) const {
  if (std::string outside = BlockMemo::check_memo(block, end); !outside.empty()) return outside;
  try {
    const Span s = locate(block);
    end = (s.offset + s.length + block_size_ - 1) / block_size_;
  } catch (const Fault& f) {
    return "points at memo block " + std::to_string(block) + ": " + f.message();
  }
  return "";
}

}  // namespace qv
