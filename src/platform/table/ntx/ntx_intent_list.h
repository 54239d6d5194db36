// ntx_intent_list.h: the pages of a list intent: the records whose table writes follow a
// commit that moved the entries of many records, each with the key that commit gave it.
//
// | Offset in page | Size | Field |
// |---|---|---|
// | 0 | 4 | tag `QVL1` |
// | 4 | 4 | next page of the list (0: the last) |
// | 8 | 2 | n, records in this page |
// | 10 | 2 | key size (the index's) |
// | 12 | n x (4 + key size) | record number, then the key the commit gave it |
//
// Invariants:
//  1. A list page is never a tree page (its first bytes are the tag, where a tree page
//     holds its key count), and the tree, the free list and the spare pages never reach it:
//     only the header's intent names the first page (ntx_file.h).
//  2. Decoding checks every field against the page and the file; anything else is damage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::ntx {

struct ListedRecord {
  std::uint32_t recno = 0;
  std::string key;  // key size bytes
  bool operator==(const ListedRecord&) const = default;
};

constexpr unsigned char kListTag[4] = {'Q', 'V', 'L', '1'};
constexpr std::size_t kListHeader = 12;

// Records a page holds at that key size.
std::size_t listed_per_page(std::uint16_t key_size);
// Pages a list of `records` needs.
std::size_t list_pages_for(std::size_t records, std::uint16_t key_size);
// Page `page` of the list (the records from page x listed_per_page on), linking to `next`.
void encode_list_page(const std::vector<ListedRecord>& list, std::size_t page,
                      std::uint16_t key_size, std::uint32_t next, unsigned char* bytes);
// The records of the page at `offset` appended to `out`; returns its link. A page that is
// not a list page of this key size, or a link that is not a page offset below `file_end`,
// is damage naming `path`.
std::uint32_t decode_list_page(const unsigned char* bytes, std::uint32_t offset,
                               std::uint16_t key_size, std::uint64_t file_end,
                               const std::string& path, std::vector<ListedRecord>& out);

}  // namespace qv::ntx
