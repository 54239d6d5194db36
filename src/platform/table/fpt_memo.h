// fpt_memo.h: the .FPT memo file of FoxPro and Visual FoxPro tables (memo_file.h,
// block_memo.h). Every number in it is big-endian.
//
// Header, the first 512 bytes (blocks 0.. of the block size):
// | Offset | Size | Meaning                                                       |
// |--------|------|---------------------------------------------------------------|
// | 0      | 4    | next free block                                               |
// | 4      | 2    | unused, zero                                                  |
// | 6      | 2    | block size in bytes (64 as written by default); 0 is damage   |
//
// A memo, from the start of its first block:
// | Offset | Size   | Meaning                                                    |
// |--------|--------|------------------------------------------------------------|
// | 0      | 4      | type: 1 text, 0 picture (binary), 2 object                 |
// | 4      | 4      | length of the data                                         |
// | 8      | length | the data                                                   |
//
// Invariants (with those of block_memo.h):
//  1. The block size is the header's, kept by every write and by compaction; a new file
//     has blocks of 64 bytes, its first memo at block 8.
//  2. A memo is exactly its stated length: reading takes those bytes whatever the type,
//     as other readers do. A text that runs past the end of the file is the Fault "damaged
//     memo file" naming the file and the block. The engine writes type 1 (text).
//  3. check holds the header's next free block past every memo in use, since the
//     format's other writers put their next memo there without looking at the file's size,
//     and a memo's type to 0, 1 or 2.
//  4. A file too short for its header, or with a block size of 0, does not open: the
//     Fault "damaged memo file" naming it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "block_memo.h"

namespace qv {

constexpr std::uint32_t kFptDefaultBlock = 64;

class FptMemo final : public SizedMemo {
 public:
  FptMemo() : SizedMemo(kFptDefaultBlock) {}

  std::string encode_header(std::uint32_t next_free) const override;
  std::string check_memo(std::uint32_t block, std::uint64_t& end) const override;

 private:
  void read_layout() override;
  std::string memo_header(std::uint32_t length) const override;
  std::uint32_t decode_next_free(const unsigned char* head) const override;
  Span locate(std::uint32_t block) const override;
  std::uint32_t memo_type(std::uint32_t block) const;
};

}  // namespace qv
