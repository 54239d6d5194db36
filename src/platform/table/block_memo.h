// block_memo.h: what the memo formats share (memo_file.h): a file of numbered blocks of one
// size, a header at its start holding the next free block, memos appended at the end.
//
// | Offset | Size | Meaning                                                          |
// |--------|------|------------------------------------------------------------------|
// | 0      | 4    | next free block (little- or big-endian: the format says)         |
// | ...    |      | the rest of the header, the format's own (its block size)        |
// | B × n  | ...  | memo blocks from n = first_block(): 512 header bytes, rounded up |
//
// Block n starts at byte B × n, B the block size. The formats differ in the header, the
// block size (fixed or read from the header) and how a memo is stored in its blocks.
// Invariants (those of memo_file.h, kept here for every format):
//  1. A new or changed memo is written as new blocks at the end of the file, padded with
//     zeros to whole blocks; old blocks are never overwritten.
//  2. The next free block written is always past every block in use: the larger of the
//     header's number and the file size in blocks (some writers let the number lag, and
//     the last block may end short of a whole block). A header number more than 64 KB
//     past the end of the file is damage and is not used, so a memo is never written far
//     past the end.
//  3. In shared use blocks are taken under the allocation lock, byte 1,000,000,000 of the
//     memo file (whatever its format, as the .DBT always had it), so two writers never take
//     the same blocks. A lock another station keeps for two seconds is "memo file busy".
//  4. An append whose write fails is taken back (write_undo.h): the file keeps its size and
//     its next free block. take_back cuts the file back to an earlier extent only when the
//     next free block is the earlier one plus the blocks its caller appended since.
//  5. compact_into writes the memos from first_block() on, each right after the one
//     before, in writes of 4 MB or more, and the header last, in the block size of the file
//     compacted (or the format's default, for a table whose memo file is missing).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "memo_file.h"
#include "os_clock.h"
#include "table_file.h"

namespace qv {

class BlockMemo : public MemoFile {
 public:
  void open(const std::string& path, bool writable_required) override;
  void create(const std::string& path, const std::string& mode_like) override;
  void write_empty(TableFile& f) const override;
  std::unique_ptr<Compaction> compact_into(TableFile& f) const override;

  std::uint32_t append(std::string_view text, bool shared, OsClock& clock) override;
  std::uint32_t append_unsynced(std::string_view text, bool shared, OsClock& clock) override;
  void sync() override { file_.sync(); }
  std::uint32_t block_count(std::size_t length) const override;
  bool allocation_locked_elsewhere() const override;

  // `head` is the header's first four bytes.
  Extent extent() const override;
  bool take_back(const Extent& before, std::uint32_t blocks, bool shared, OsClock& clock) override;

  // The header's next free block inside the file (at or past first_block(), at most 64 KB
  // past the end).
  std::string check_header() const override;
  // Only that the block lies inside the file; `end` is the block after it.
  std::string check_memo(std::uint32_t block, std::uint64_t& end) const override;
  // The header's number at or past `end`.
  std::string check_next_free(std::uint64_t end) const override;

  std::uint32_t block_size() const { return block_size_; }
  // The first block after the 512 bytes of the header.
  std::uint32_t first_block() const { return (512 + block_size_ - 1) / block_size_; }
  // The memo `text` as append writes it: stored_bytes, then zeros to whole blocks.
  std::string encode_blocks(std::string_view text) const;
  // The whole header area (first_block() blocks) of a file whose next free block is `next`.
  virtual std::string encode_header(std::uint32_t next_free) const = 0;

 protected:
  explicit BlockMemo(std::uint32_t block_size) : block_size_(block_size) {}
  // The bytes a memo of `text` takes from the start of its first block, and their number
  // for a text of `length` bytes.
  virtual std::string stored_bytes(std::string_view text) const = 0;
  virtual std::uint64_t stored_length(std::uint64_t length) const = 0;
  // The next free block as the header's first four bytes hold it.
  virtual std::uint32_t decode_next_free(const unsigned char* head) const = 0;

  // The header's next free block as stored, and as used (invariant 2).
  std::uint32_t stated_next_free() const;
  std::uint32_t next_free() const;
  // The number of blocks the file holds, a last partial one counted.
  std::uint64_t blocks_in_file() const;
  // The offset of `block`; a block inside the header ("block N lies in the header") or at or
  // past the end of the file ("block N is past the end of the file") is a Fault naming it.
  std::uint64_t block_start(std::uint32_t block) const;
  [[noreturn]] void damaged(const std::string& what) const;
  // append and append_unsynced: the blocks and the header under the allocation lock, synced
  // when `synced`; a failed write or sync is taken back (invariant 4).
  std::uint32_t write_memo(std::string_view text, bool shared, OsClock& clock, bool synced);

  std::uint32_t block_size_;
};

// A memo stored after a header of 8 bytes of its own that gives its length (the formats of
// a dBase IV .DBT and of a .FPT): reading takes exactly that many bytes.
class SizedMemo : public BlockMemo {
 public:
  std::string read(std::uint32_t block) const override;
  std::uint64_t text_length(std::uint32_t block) const override;
  bool has_text(std::uint32_t block) const override;
  // The memo's header sound and its text inside the file.
  std::string check_memo(std::uint32_t block, std::uint64_t& end) const override;

 protected:
  using BlockMemo::BlockMemo;
  // The 8 bytes written before a text of `length` bytes (less than 4 GB − 8).
  virtual std::string memo_header(std::uint32_t length) const = 0;
  // Where the text of the memo at `block` lies; a memo header that is not the format's, or
  // a text that runs past the end of the file, is a Fault naming the file.
  struct Span {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
  };
  virtual Span locate(std::uint32_t block) const = 0;

 private:
  std::string stored_bytes(std::string_view text) const final;
  std::uint64_t stored_length(std::uint64_t length) const final { return length + 8; }
};

}  // namespace qv
