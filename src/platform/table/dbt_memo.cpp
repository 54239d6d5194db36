// dbt_memo.cpp: reading memo text up to its end mark, and the dBase III header.
#include "dbt_memo.h"

#include <algorithm>
#include <cstring>

#include "byte_order.h"
#include "fault.h"

namespace qv {
namespace {

constexpr std::size_t kScanChunk = 65536;  // the piece a memo's text is read in

}  // namespace

std::string encode_dbt_header(std::uint32_t next_free) {
  std::string h(kMemoBlock, '\0');
  put_le32(h.data(), next_free);
  h[16] = 0x03;
  return h;
}

std::uint32_t memo_block_count(std::size_t length) { return DbtMemo().block_count(length); }

std::string encode_memo_blocks(std::string_view text) { return DbtMemo().encode_blocks(text); }

std::string DbtMemo::encode_header(std::uint32_t next_free) const {
  return encode_dbt_header(next_free);
}

std::string DbtMemo::stored_bytes(std::string_view text) const {
  std::string out;
  out.reserve(text.size() + 2);
  out.append(text);
  out += "\x1A\x1A";
  return out;
}

std::uint32_t DbtMemo::decode_next_free(const unsigned char* h) const { return get_le32(h); }

// Calls `piece` with the text of the memo at `block` a piece of at most `chunk` bytes at a
// time, up to its end mark or the end of the file; `piece` returns false to stop early.
template <class Piece>
void DbtMemo::scan_text(std::uint32_t block, std::size_t chunk, Piece piece) const {
  const std::uint64_t size = file_.size();
  const std::uint64_t start = block_start(block);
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

}  // namespace qv
