// dbt_memo.h: the .DBT memo file of a dBase III table (memo_file.h, block_memo.h).
//
// | Block 0 offset | Size | Meaning                                       |
// |----------------|------|-----------------------------------------------|
// | 0              | 4    | next free block, little-endian                |
// | 16             | 1    | version, 0x03                                 |
//
// Blocks of 512 bytes whatever the header holds (the format has no block size). A memo is
// text from its first block up to 0x1A 0x1A.
// Invariants (with those of block_memo.h):
//  1. Reading ends at the first 0x1A (one is enough) or at the end of the file: a file that
//     ends inside its last block (other writers stop right after the text) reads whole.
//  2. A block number at or past the end of the file, or block 0 (the header: a field of
//     zeros is no memo and never gets here), is a Fault naming the file; reading never runs
//     past the end of the file.
//  3. check asks nothing of the next free block: writers of this format let it lag, and
//     every writer takes the larger of it and the file's blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "block_memo.h"

namespace qv {

constexpr std::uint32_t kMemoBlock = 512;

class DbtMemo final : public BlockMemo {
 public:
  DbtMemo() : BlockMemo(kMemoBlock) {}

  std::string read(std::uint32_t block) const override;
  // Read in small pieces up to the end mark.
  std::uint64_t text_length(std::uint32_t block) const override;
  // False when the memo starts with its end mark.
  bool has_text(std::uint32_t block) const override;

  std::string encode_header(std::uint32_t next_free) const override;
  std::string check_header() const override { return ""; }
  std::string check_next_free(std::uint64_t) const override { return ""; }

 private:
  std::string stored_bytes(std::string_view text) const override;
  std::uint64_t stored_length(std::uint64_t length) const override { return length + 2; }
  std::uint32_t decode_next_free(const unsigned char* head) const override;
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
