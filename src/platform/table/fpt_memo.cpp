// fpt_memo.cpp: the FoxPro memo header and memo headers.
#include "fpt_memo.h"

#include "byte_order.h"
#include "fault.h"

namespace qv {
namespace {

// Translates between the big-endian FoxPro headers and the block size, next free block and text
// spans that the shared memo code works with. The stored length leaves out the 8 header bytes, so
// it passes through unchanged both ways. Locating a memo ignores its type; only check_memo judges
// that, once the base class's check has found nothing.
constexpr std::uint32_t kTextType = 1;
constexpr std::uint32_t kHighestType = 2;  // 0 picture, 1 text, 2 object

}  // namespace

void FptMemo::read_layout() {
  unsigned char h[8] = {};
  if (file_.read_at(0, h, sizeof h) < sizeof h) damaged("shorter than its header");
  const std::uint32_t size = get_be16(h + 6);
  if (size == 0) damaged("the header gives a block size of 0");
  block_size_ = size;
}

std::string FptMemo::encode_header(std::uint32_t next_free) const {
  std::string h(std::size_t{first_block()} * block_size_, '\0');
  put_be32(h.data(), next_free);
  put_be16(h.data() + 6, block_size_);
  return h;
}

std::string FptMemo::memo_header(std::uint32_t length) const {
  std::string h(8, '\0');
  put_be32(h.data(), kTextType);
  put_be32(h.data() + 4, length);
  return h;
}

std::uint32_t FptMemo::decode_next_free(const unsigned char* h) const { return get_be32(h); }

FptMemo::Span FptMemo::locate(std::uint32_t block) const {
  const std::uint64_t start = block_start(block);
  unsigned char h[8] = {};
  const std::string where = "block " + std::to_string(block);
  if (file_.read_at(start, h, 8) != 8)
    damaged(where + ": the memo header runs past the end of the file");
  const std::uint32_t length = get_be32(h + 4);
  // The sum is 64-bit, so even a length of 4294967295 does not wrap round and pass. With start 512
  // and length 100, the file needs at least 620 bytes.
  if (start + 8 + length > file_.size())
    damaged(where + ": the memo runs past the end of the file");
  return {start + 8, length};
}

std::uint32_t FptMemo::memo_type(std::uint32_t block) const {
  unsigned char h[4] = {};
  file_.read_at(block_start(block), h, 4);
  return get_be32(h);
}

std::string FptMemo::check_memo(std::uint32_t block, std::uint64_t& end) const {
  if (std::string p = SizedMemo::check_memo(block, end); !p.empty()) return p;
  // The type is unsigned, so one upper bound is enough: 0 to 2 pass, 3 comes back as a message,
  // not a Fault.
  if (const std::uint32_t type = memo_type(block); type > kHighestType)
    return "points at memo block " + std::to_string(block) + " of " + file_.name() +
           ", which holds a memo of type " + std::to_string(type) + ", not 0, 1 or 2";
  return "";
}

}  // namespace qv
