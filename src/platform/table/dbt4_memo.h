// dbt4_memo.h: the .DBT memo file of a dBase IV table (version byte 0x8B; memo_file.h,
// block_memo.h).
//
// Header, the first 512 bytes (block 0, or blocks 0.. when blocks are smaller):
// | Offset | Size | Meaning                                                      |
// |--------|------|--------------------------------------------------------------|
// | 0      | 4    | next free block, little-endian                               |
// | 8      | 8    | the table's name in some writers; written as zeros, not read |
// | 20     | 2    | block size in bytes, little-endian; 0 is read as 512         |
//
// A memo, from the start of its first block:
// | Offset | Size   | Meaning                                                    |
// |--------|--------|------------------------------------------------------------|
// | 0      | 4      | FF FF 08 00: a block in use, its text 8 bytes on           |
// | 4      | 4      | the memo's length with these 8 bytes, little-endian        |
// | 8      | length − 8 | the text                                               |
//
// Invariants (with those of block_memo.h):
//  1. The block size is the header's (512 for a new file, or for a header that gives 0),
//     kept by every write and by compaction.
//  2. A memo is exactly its stated length: no end mark is looked for. A block that does
//     not begin with FF FF 08 00, a length below 8, or a text that runs past the end of the
//     file is the Fault "damaged memo file" naming the file and the block.
//  3. Blocks freed by other writers (their free list) are never taken: new memos always go
//     at the end, so the header's next free block is only ever moved to the end of the file.
//     check therefore asks nothing of it beyond the header's own bounds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "block_memo.h"

namespace qv {

class Dbt4Memo final : public SizedMemo {
 public:
  Dbt4Memo() : SizedMemo(512) {}

  std::string encode_header(std::uint32_t next_free) const override;
  std::string check_next_free(std::uint64_t) const override { return ""; }

 private:
  void read_layout() override;
  std::string memo_header(std::uint32_t length) const override;
  std::uint32_t decode_next_free(const unsigned char* head) const override;
  Span locate(std::uint32_t block) const override;
};

}  // namespace qv
