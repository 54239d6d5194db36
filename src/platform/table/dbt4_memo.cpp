// dbt4_memo.cpp: the dBase IV header and memo headers.
#include "dbt4_memo.h"

#include <cstring>

#include "byte_order.h"
#include "fault.h"

namespace qv {
namespace {

// Translates between the little-endian dBase IV headers and what the shared memo code works with:
// a block size, a next free block, and the offset and length of a memo's text, whose stored length
// also counts its 8 header bytes.
constexpr char kInUse[4] = {'\xFF', '\xFF', '\x08', '\x00'};

}  // namespace

void Dbt4Memo::read_layout() {
  unsigned char h[22] = {};
  // A header cut short gives no block size: the default one.
  if (file_.read_at(0, h, sizeof h) < sizeof h) return;
  const std::uint32_t size = get_le16(h + 20);
  block_size_ = size == 0 ? 512 : size;
}

std::string Dbt4Memo::encode_header(std::uint32_t next_free) const {
  std::string h(std::size_t{first_block()} * block_size_, '\0');
  put_le32(h.data(), next_free);
  put_le16(h.data() + 20, block_size_);
  return h;
}

std::string Dbt4Memo::memo_header(std::uint32_t length) const {
  std::string h(8, '\0');
  std::memcpy(h.data(), kInUse, 4);
  put_le32(h.data() + 4, length + 8);
  return h;
}

std::uint32_t Dbt4Memo::decode_next_free(const unsigned char* h) const { return get_le32(h); }

Dbt4Memo::Span Dbt4Memo::locate(std::uint32_t block) const {
  const std::uint64_t start = block_start(block);
  unsigned char h[8] = {};
  const std::string where = "block " + std::to_string(block);
  // A read cut short by the end of the file fails like a wrong mark.
  if (file_.read_at(start, h, 8) != 8 || std::memcmp(h, kInUse, 4) != 0)
    damaged(where + " does not begin a memo");
  const std::uint32_t length = get_le32(h + 4);
  // Must come before the subtraction below, which is unsigned: a length of 7 would give a text of
  // 4294967295 bytes. Exactly 8 is an empty memo.
  if (length < 8) damaged(where + " gives a length of " + std::to_string(length));
  if (start + length > file_.size()) damaged(where + ": the memo runs past the end of the file");
  return {start + 8, length - 8u};
}

}  // namespace qv
