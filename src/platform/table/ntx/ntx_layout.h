// ntx_layout.h: the bytes of an .NTX index file, decoded and encoded.
//
// An index is a B-tree of 1024-byte pages; page 0 is the header. Every key of the tree, in
// inner pages and in leaves, is an entry (key bytes, record number). A page holds n keys and
// n + 1 items: item i < n is (left child, record number, key), item n carries only the child
// that holds the keys greater than the page's last key. The items sit in fixed places of the
// page; a table of offsets at the start of the page lists them in key order.
// Invariants:
//  1. decode_header and decode_page never read outside the bytes they are given and raise a
//     Fault naming the file for anything they cannot use; they never trust a count or an
//     offset without checking it.
//  2. A decoded Node has count() + 1 items; a leaf has child 0 in every item, an inner page a
//     page-aligned, nonzero child in every item.
//  3. encode_page writes every item at its own slot when it has one (so that inserting and
//     deleting reorder only the offsets table) and fills the unused slots into the table
//     after the used ones, so the table is always a permutation of the page's slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ntx {

constexpr std::uint32_t kPageSize = 1024;
constexpr std::uint64_t kIndexLockOffset = 1'000'000'000;  // one byte, exclusive, while changing
constexpr std::size_t kMaxDepth = 40;  // deeper than any real tree: a cycle
constexpr std::size_t kExpressionBytes = 256;  // field at offset 22, NUL-terminated
constexpr std::size_t kMaxExpression = 250;
constexpr std::uint16_t kSignature = 0x06;
constexpr std::uint16_t kNoSlot = 0xFFFF;

// The largest key that still leaves room for two keys (three items) in a page.
constexpr std::uint16_t kMaxKeySize = 330;

struct Header {
  std::uint16_t signature = kSignature;
  std::uint16_t version = 0;
  std::uint32_t root = 0;
  std::uint32_t free_page = 0;
  std::uint16_t item_size = 0;  // distance between item slots: key size + 8
  std::uint16_t key_size = 0;
  std::uint16_t key_decimals = 0;
  std::uint16_t max_items = 0;  // keys per page at most
  std::uint16_t half_items = 0;
  std::string expression;
  bool unique = false;
};

// The geometry of the pages of one index.
struct Shape {
  std::uint16_t key_size = 0;
  std::uint16_t item_size = 0;
  std::uint16_t max_items = 0;

  std::uint32_t table_end() const { return 2u + 2u * (max_items + 1u); }
  std::uint32_t slot_offset(std::uint16_t slot) const { return table_end() + slot * item_size; }
  std::uint16_t min_items() const { return max_items / 2; }
};

// The items-per-page choice of this engine: the largest even count whose offsets table and
// items fill at most one page.
std::uint16_t default_max_items(std::uint16_t key_size);
bool shape_fits(std::uint16_t item_size, std::uint16_t max_items);

struct Item {
  std::uint32_t child = 0;
  std::uint32_t recno = 0;
  std::string key;  // key_size bytes; empty in the last item of a page
  std::uint16_t slot = kNoSlot;
};

struct Node {
  std::uint32_t offset = 0;
  std::vector<Item> items;  // count() keys, then the item holding only the last child

  std::size_t count() const { return items.size() - 1; }
  bool leaf() const { return items.back().child == 0; }
};

Header decode_header(const unsigned char* page, const std::string& file);
// Writes bytes 0..278 of the header page; the rest of `page` is left as it is.
void encode_header(const Header& header, unsigned char* page);

// Decodes and checks one page; `offset` is where it was read, for the messages.
Node decode_page(const unsigned char* page, std::uint32_t offset, const Shape& shape,
                 const std::string& file);
void encode_page(const Node& node, const Shape& shape, unsigned char* page);
// The checks of decode_page, without decoding, and a child that is the page itself: a Fault
// naming the file for anything they refuse; else the page's largest child (0 for a leaf).
std::uint32_t check_page(const unsigned char* page, std::uint32_t offset, const Shape& shape,
                         const std::string& file);

inline std::uint16_t get16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void put16(unsigned char* p, std::uint16_t v);
void put32(unsigned char* p, std::uint32_t v);

// Three-way comparison of two keys of equal size, in byte order.
int compare_keys(std::string_view a, std::string_view b);

[[noreturn]] void damaged(const std::string& file, const std::string& what, std::uint32_t page);

}  // namespace qv::ntx
