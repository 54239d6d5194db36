// ntx_layout.cpp: header and page decoding with every check a damaged file needs.
#include "ntx_layout.h"

#include <algorithm>
#include <cstring>

#include "fault.h"

namespace qv::ntx {

// Turns the header page and tree pages of an index into Header and Node values and back, with
// numbers stored low byte first. Decoding checks a count or offset before using it to reach
// further bytes, and a failed check leaves through damaged, which throws. The Shape passed to the
// page functions must already fit a page, as decode_header ensures through shape_fits for the
// sizes it reads. Slots noted by decode_page are what let encode_page put items back in their old
// places.
void put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
  // 1024 is written as the bytes 0, 4, 0, 0.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

int compare_keys(std::string_view a, std::string_view b) {
  // Bytes compare as unsigned values; if the common part is equal the shorter key comes first, so
  // "AB" sorts before "ABC".
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

void damaged(const std::string& file, const std::string& what, std::uint32_t page) {
  // Page 0 stands for the header, so its messages carry no page offset.
  throw Fault(FaultKind::Damaged,
              file + ": index damaged: " + what +
                  (page ? " (page at offset " + std::to_string(page) + ")" : std::string()));
}

bool shape_fits(std::uint16_t item_size, std::uint16_t max_items) {
  // Two bytes hold the key count; each of the max_items + 1 items then takes a two-byte offset
  // plus its slot.
  return 2u + (max_items + 1u) * (2u + item_size) <= kPageSize;
}

std::uint16_t default_max_items(std::uint16_t key_size) {
  // For a key of 10 bytes an item costs 20: 1022 / 20 gives 51 items, so 50 keys. For 8 bytes it
  // costs 18, giving 56 items and 55 keys, made even as 54. Keys up to kMaxKeySize leave at least
  // 2; a far larger one would make the subtraction below wrap.
  const std::uint32_t per_item = 2u + key_size + 8u;
  std::uint32_t max = (kPageSize - 2u) / per_item - 1u;  // largest that fits
  if (max % 2) --max;
  return static_cast<std::uint16_t>(max);
}

Header decode_header(const unsigned char* page, const std::string& file) {
  Header h;
  h.signature = get16(page);
  if (h.signature != 0x06 && h.signature != 0x03 && h.signature != 0x07)
    damaged(file, "not an index (signature " + std::to_string(h.signature) + ")", 0);
  h.version = get16(page + 2);
  h.root = get32(page + 4);
  h.free_page = get32(page + 8);
  h.item_size = get16(page + 12);
  h.key_size = get16(page + 14);
  h.key_decimals = get16(page + 16);
  h.max_items = get16(page + 18);
  h.half_items = get16(page + 20);
  if (h.key_size == 0 || h.key_size > kMaxKeySize)
    damaged(file, "key size " + std::to_string(h.key_size), 0);
  // The eight bytes before the key are the child offset and the record number.
  if (h.item_size < h.key_size + 8u)
    damaged(file, "item size " + std::to_string(h.item_size) + " below key size + 8", 0);
  if (h.max_items == 0 || !shape_fits(h.item_size, h.max_items))
    damaged(file, "items per page " + std::to_string(h.max_items) + " do not fit a page", 0);
  // Offset 0 is the header page itself, so it cannot be the root.
  if (h.root == 0 || h.root % kPageSize) damaged(file, "root offset " + std::to_string(h.root), 0);
  const char* text = reinterpret_cast<const char*>(page + 22);
  // The length is bounded by the field, so a text without a NUL stops at byte 277.
  h.expression.assign(text, strnlen(text, kExpressionBytes));
  h.unique = page[278] != 0;
  return h;
}

void encode_header(const Header& h, unsigned char* page) {
  std::memset(page, 0, 279);
  put16(page, h.signature);
  put16(page + 2, h.version);
  put32(page + 4, h.root);
  put32(page + 8, h.free_page);
  put16(page + 12, h.item_size);
  put16(page + 14, h.key_size);
  put16(page + 16, h.key_decimals);
  put16(page + 18, h.max_items);
  put16(page + 20, h.half_items);
  // The cleared bytes behind the text end it with a NUL, even when it is cut to kMaxExpression.
  std::memcpy(page + 22, h.expression.data(), std::min(h.expression.size(), kMaxExpression));
  page[278] = h.unique ? 1 : 0;
}

Node decode_page(const unsigned char* page, std::uint32_t offset, const Shape& shape,
                 const std::string& file) {
  const std::uint16_t n = get16(page);
  // This bound also keeps the n + 1 offsets read below inside the table.
  if (n > shape.max_items)
    damaged(file, "key count " + std::to_string(n) + " above " + std::to_string(shape.max_items),
            offset);
  Node node;
  node.offset = offset;
  node.items.resize(n + 1u);
  std::size_t children = 0;
  for (std::uint16_t i = 0; i <= n; ++i) {
    const std::uint32_t at = get16(page + 2 + 2 * i);
    if (at < shape.table_end() || at + shape.item_size > kPageSize)
      damaged(file, "item offset " + std::to_string(at) + " outside the page", offset);
    Item& item = node.items[i];
    const unsigned char* p = page + at;
    item.child = get32(p);
    if (i < n) {
      item.recno = get32(p + 4);
      item.key.assign(reinterpret_cast<const char*>(p + 8), shape.key_size);
    }
    // With 50 keys at most and items of 18 bytes the table ends at 104, so offset 140 is slot 2.
    // Offset 145 falls between slots: the item is still read, but keeps kNoSlot and gets a free
    // slot when encoded.
    const std::uint32_t rel = at - shape.table_end();
    if (rel % shape.item_size == 0 && rel / shape.item_size <= shape.max_items)
      item.slot = static_cast<std::uint16_t>(rel / shape.item_size);
    if (item.child) {
      ++children;
      if (item.child % kPageSize)
        damaged(file, "child offset " + std::to_string(item.child) + " not on a page boundary",
                offset);
    }
    // Equal neighbours pass, since duplicate keys are allowed. The last item has no key to
    // compare.
    if (i > 0 && i < n && compare_keys(node.items[i - 1].key, item.key) > 0)
      damaged(file, "keys out of order", offset);
  }
  if (children != 0 && children != node.items.size())
    damaged(file, "page mixes leaf and inner items", offset);
  return node;
}

std::uint32_t check_page(const unsigned char* page, std::uint32_t offset, const Shape& shape,
                         const std::string& file) {
  const std::uint16_t n = get16(page);
  if (n > shape.max_items)
    damaged(file, "key count " + std::to_string(n) + " above " + std::to_string(shape.max_items),
            offset);
  std::size_t children = 0;
  std::uint32_t largest = 0;
  // Points at the previous key inside the page, so the order is checked without copying keys.
  const unsigned char* before = nullptr;
  for (std::uint16_t i = 0; i <= n; ++i) {
    const std::uint32_t at = get16(page + 2 + 2 * i);
    if (at < shape.table_end() || at + shape.item_size > kPageSize)
      damaged(file, "item offset " + std::to_string(at) + " outside the page", offset);
    const unsigned char* p = page + at;
    const std::uint32_t child = get32(p);
    if (child) {
      ++children;
      largest = std::max(largest, child);
      if (child % kPageSize)
        damaged(file, "child offset " + std::to_string(child) + " not on a page boundary", offset);
      if (child == offset) damaged(file, "page is its own child", offset);
    }
    if (i < n) {
      if (before && std::memcmp(before, p + 8, shape.key_size) > 0)
        damaged(file, "keys out of order", offset);
      before = p + 8;
    }
  }
  if (children != 0 && children != n + 1u) damaged(file, "page mixes leaf and inner items", offset);
  return largest;
}

void encode_page(const Node& node, const Shape& shape, unsigned char* page) {
  std::memset(page, 0, kPageSize);
  const std::size_t slots = shape.max_items + 1u;
  std::vector<std::uint16_t> assigned(node.items.size(), kNoSlot);
  std::vector<bool> used(slots, false);
  // Known slots are claimed before any free one is handed out, so an item without a slot cannot
  // take a later item's place. If two items name the same slot, the first keeps it.
  for (std::size_t i = 0; i < node.items.size(); ++i) {
    const std::uint16_t s = node.items[i].slot;
    if (s < slots && !used[s]) {
      used[s] = true;
      assigned[i] = s;
    }
  }
  std::uint16_t next_free = 0;
  // The search never turns back because slots are not released here. It ends only if the node has
  // at most max_items + 1 items.
  auto take_free = [&]() {
    while (used[next_free]) ++next_free;
    used[next_free] = true;
    return next_free;
  };
  for (auto& s : assigned)
    if (s == kNoSlot) s = take_free();
  put16(page, static_cast<std::uint16_t>(node.count()));
  std::size_t t = 0;
  // t runs on past this loop, so the unused slots follow directly in the table.
  for (std::size_t i = 0; i < node.items.size(); ++i, ++t) {
    const std::uint32_t at = shape.slot_offset(assigned[i]);
    put16(page + 2 + 2 * t, static_cast<std::uint16_t>(at));
    const Item& item = node.items[i];
    put32(page + at, item.child);
    // The last item's record number and key stay zero from the memset.
    if (i < node.count()) {
      put32(page + at + 4, item.recno);
      std::memcpy(page + at + 8, item.key.data(),
                  std::min<std::size_t>(item.key.size(), shape.key_size));
    }
  }
  // With 51 slots and 4 items, table places 4 to 50 receive the 47 unused slots.
  for (std::uint16_t s = 0; s < slots; ++s)
    if (!used[s]) put16(page + 2 + 2 * t++, static_cast<std::uint16_t>(shape.slot_offset(s)));
}

}  // namespace qv::ntx
