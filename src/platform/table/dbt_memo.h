// dbt_memo.h: the .DBT memo file of a dBase III table, the first memo format (memo_file.h).
//
// Blocks of 512 bytes; block 0 holds the next free block number (offset 0, 4 bytes) and the
// version byte 0x03 (offset 16). A memo is text from its first block up to 0x1A 0x1A.
// Invariants:
//  1. A new or changed memo is written as new blocks at the end of the file; old blocks are
//     never overwritten, so a reader that still holds an old block number reads the old text.
//  2. The next free block written is always past every block in use: the larger of the
//     header's number and the file size in blocks (some writers let the number lag). A
//     header number more than 128 blocks (64 KB) past the end of the file is damage and
//     is not used, so a memo is never written far past the end.
//  3. In shared use the block allocation happens under a lock of the memo file (byte
//     1,000,000,000 of the .DBT), so two writers never take the same blocks. A lock that
//     another station keeps for two seconds is the Fault "memo file busy".
//  4. A block number at or past the end of the file, or block 0 (the header: a field of
//     zeros is no memo and never gets here), is a Fault naming the file; reading never runs
//     past the end of the file.
//  5. A memo append whose write fails is taken back (write_undo.h): the file keeps its size
//     and its next free block.
//  6. take_back cuts the file back to an earlier extent only when every block past it is
//     one of the blocks its caller appended since (the next free block is the earlier one
//     plus those): another station's memo written meanwhile is never cut off.
//  7. compact_into writes the memos from block 1 on, each right after the one before, in
//     writes of 4 MB or more, and the header block last.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "memo_file.h"
#include "os_clock.h"
#include "table_file.h"

namespace qv {

constexpr std::uint32_t kMemoBlock = 512;

class DbtMemo final : public MemoFile {
 public:
  void open(const std::string& path, bool writable_required) override;
  void create(const std::string& path, const std::string& mode_like) override;
  void write_empty(TableFile& f) const override;
  std::unique_ptr<Compaction> compact_into(TableFile& f) const override;

  std::string read(std::uint32_t block) const override;
  // Read in small pieces up to the end mark.
  std::uint64_t text_length(std::uint32_t block) const override;
  // False when the memo starts with its end mark.
  bool has_text(std::uint32_t block) const override;
  std::uint32_t append(std::string_view text, bool shared, OsClock& clock) override;
  std::uint32_t block_count(std::size_t length) const override;
  bool allocation_locked_elsewhere() const override;

  // `head` is the header's first four bytes.
  Extent extent() const override;
  bool take_back(const Extent& before, std::uint32_t blocks, bool shared, OsClock& clock) override;

 private:
  std::uint32_t next_free() const;
  template <class Piece>
  void scan_text(std::uint32_t block, std::size_t chunk, Piece piece) const;
};

// The header block of a memo file whose next free block is `next_free`.
std::string encode_dbt_header(std::uint32_t next_free);
// `text` followed by 0x1A 0x1A and zero padding to whole blocks.
std::string encode_memo_blocks(std::string_view text);
// The number of blocks encode_memo_blocks gives a text of `length` bytes.
std::uint32_t memo_block_count(std::size_t length);

}  // namespace qv
