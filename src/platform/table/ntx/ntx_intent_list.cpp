// ntx_intent_list.cpp: encoding and checking the pages of a list intent.
#include "ntx_intent_list.h"

#include <algorithm>
#include <cstring>

#include "ntx_layout.h"

namespace qv::ntx {

std::size_t listed_per_page(std::uint16_t key_size) {
  // Integer division drops a partial record, so none straddles two pages: with 1024-byte pages and
  // 20-byte keys, 1012 / 24 gives 42.
  return (kPageSize - kListHeader) / (4u + key_size);
}

std::size_t list_pages_for(std::size_t records, std::uint16_t key_size) {
  const std::size_t per = listed_per_page(key_size);
  // Rounds up, so at 42 per page 43 records take 2 pages; an empty list takes none.
  return (records + per - 1) / per;
}

void encode_list_page(const std::vector<ListedRecord>& list, std::size_t page,
                      std::uint16_t key_size, std::uint32_t next, unsigned char* bytes) {
  const std::size_t per = listed_per_page(key_size), from = page * per;
  // `page` must be below list_pages_for(list.size(), key_size): past that, the unsigned
  // subtraction wraps and the loop would read beyond the list.
  const std::size_t n = std::min(per, list.size() - from);
  // Clearing first leaves the unused tail, and the rest of any key shorter than key_size, as zero
  // bytes rather than blanks.
  std::memset(bytes, 0, kPageSize);
  std::memcpy(bytes, kListTag, 4);
  put32(bytes + 4, next);
  put16(bytes + 8, static_cast<std::uint16_t>(n));
  put16(bytes + 10, key_size);
  unsigned char* at = bytes + kListHeader;
  for (std::size_t i = from; i < from + n; ++i, at += 4u + key_size) {
    put32(at, list[i].recno);
    std::memcpy(at + 4, list[i].key.data(), std::min<std::size_t>(key_size, list[i].key.size()));
  }
}

std::uint32_t decode_list_page(const unsigned char* bytes, std::uint32_t offset,
                               std::uint16_t key_size, std::uint64_t file_end,
                               const std::string& path, std::vector<ListedRecord>& out) {
  if (std::memcmp(bytes, kListTag, 4) != 0)
    damaged(path, "the intent's list page has no tag", offset);
  const std::uint32_t next = get32(bytes + 4);
  const std::uint16_t n = get16(bytes + 8);
  // Bounding n here keeps the loop below inside the page.
  if (get16(bytes + 10) != key_size || n == 0 || n > listed_per_page(key_size))
    damaged(path, "the intent's list page holds " + std::to_string(n) + " records", offset);
  // Link 0 passes as the end of the list. The sum is taken in 64 bits, since a link near 4 GiB
  // would wrap in 32 and look in range.
  if (next % kPageSize || next == offset ||
      (next != 0 && next + std::uint64_t{kPageSize} > file_end))
    damaged(path, "the intent's list page links to " + std::to_string(next), offset);
  const unsigned char* at = bytes + kListHeader;
  for (std::uint16_t i = 0; i < n; ++i, at += 4u + key_size) {
    const std::uint32_t recno = get32(at);
    if (recno == 0) damaged(path, "the intent's list names record 0", offset);
    out.push_back({recno, std::string(reinterpret_cast<const char*>(at + 4), key_size)});
  }
  return next;
}

}  // namespace qv::ntx
