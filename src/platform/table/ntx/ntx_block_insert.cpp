// ntx_block_insert.cpp: the sorted entries of a block merged down the tree, page by page,
// over the pages' bytes.
#include "ntx_block_insert.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qv::ntx {
namespace {

constexpr std::size_t kRunBytes = 1 << 20;  // neighbouring new pages written at once
// Children to read: a gap of this many pages or fewer is read with them, up to a span of
// kSpanPages in one read (a page from the page cache costs less than a read of its own).
constexpr std::uint32_t kGapPages = 16;
constexpr std::uint32_t kSpanPages = 64;
// More slots than any page can have: 2 + slots * (2 + item size) <= 1024 with item size >= 9.
constexpr std::size_t kMostSlots = 96;

const unsigned char* item_at(const unsigned char* page, std::size_t i) {
  return page + get16(page + 2 + 2 * i);
}

}  // namespace

BlockInsert::BlockInsert(File& file)
    : file_(file), shape_(file.shape()), unique_(file.header().unique) {}

int BlockInsert::order(const unsigned char* item, const BlockEntry& e) const {
  const int c = std::memcmp(item + 8, e.key, shape_.key_size);
  if (c != 0) return c < 0 ? -1 : 1;
  const std::uint32_t r = get32(item + 4);
  return r < e.recno ? -1 : (r > e.recno ? 1 : 0);
}

bool BlockInsert::same_key(const unsigned char* item, const BlockEntry& e) const {
  return std::memcmp(item + 8, e.key, shape_.key_size) == 0;
}

// A unique index holds the key already next to where the entry would go.
bool BlockInsert::unique_clash(const unsigned char* before, const unsigned char* after,
                               const BlockEntry& e) const {
  return unique_ && ((before && same_key(before, e)) || (after && same_key(after, e)));
}

std::size_t BlockInsert::insert(const std::vector<BlockEntry>& entries) {
  entries_ = &entries;
  dropped_.assign(entries.size(), 0);
  added_ = 0;
  const std::size_t ks = shape_.key_size;
  for (std::size_t i = 1; i < entries.size(); ++i) {  // a pair twice, or a unique key twice
    const bool key = std::memcmp(entries[i].key, entries[i - 1].key, ks) == 0;
    if (key && (unique_ || entries[i].recno == entries[i - 1].recno)) dropped_[i] = 1;
  }
  file_.order_pool();
  Piece piece = merge(file_.root(), nullptr, 0, entries.size(), 0);
  if (!piece.changed) return 0;
  while (piece.pages.size() > 1) {  // the root was cut: a new level above its pieces
    std::vector<ItemRef> items;
    items.reserve(piece.ups.size());
    for (std::size_t i = 0; i < piece.ups.size(); ++i)
      items.push_back(ItemRef{reinterpret_cast<const unsigned char*>(piece.ups[i].key.data()),
                              piece.ups[i].recno, piece.pages[i], -1});
    Piece above = emit(items, ItemRef{nullptr, 0, piece.pages.back(), -1}, nullptr);
    piece = std::move(above);
  }
  flush();
  file_.set_root(piece.pages.front());
  return added_;
}

// `bytes`: the page as read with its neighbours (unchecked), or nullptr to read it here.
BlockInsert::Piece BlockInsert::merge(std::uint32_t page, const unsigned char* read, std::size_t lo,
                                      std::size_t hi, std::size_t depth) {
  if (depth >= kMaxDepth) damaged(file_.path(), "tree deeper than any index (a cycle)", page);
  // A page under two parents would be retired twice, and then handed out twice.
  if (!visited_.insert(page).second)
    damaged(file_.path(), "page reached through two parents", page);
  unsigned char bytes[kPageSize];
  if (read) {
    std::memcpy(bytes, read, kPageSize);
    file_.check_read(bytes, page);
  } else {
    file_.read_page(page, bytes);
  }
  const bool leaf = get32(item_at(bytes, 0)) == 0;
  Piece piece = leaf ? merge_leaf(bytes, lo, hi) : merge_inner(bytes, lo, hi, depth);
  if (piece.changed) file_.retire(page);
  return piece;
}

BlockInsert::Piece BlockInsert::merge_leaf(const unsigned char* page, std::size_t lo,
                                           std::size_t hi) {
  const std::vector<BlockEntry>& entries = *entries_;
  const std::size_t n = get16(page);
  std::vector<ItemRef> items;
  items.reserve(n + (hi - lo));
  const auto old = [&](std::size_t i) {
    const unsigned char* p = item_at(page, i);
    return ItemRef{p + 8, get32(p + 4), 0, slot_of(page, i)};
  };
  std::size_t i = 0;
  bool added = false;
  for (std::size_t e = lo; e < hi; ++e) {
    if (dropped_[e]) continue;
    const BlockEntry& entry = entries[e];
    while (i < n && order(item_at(page, i), entry) < 0) items.push_back(old(i++));
    const unsigned char* next = i < n ? item_at(page, i) : nullptr;
    const unsigned char* before = items.empty() ? nullptr : items.back().key;
    if ((next && order(next, entry) == 0) ||
        (unique_ && ((next && same_key(next, entry)) ||
                     (before && std::memcmp(before, entry.key, shape_.key_size) == 0)))) {
      dropped_[e] = 1;
      continue;
    }
    items.push_back(ItemRef{entry.key, entry.recno, 0, -1});
    ++added_;
    added = true;
  }
  if (!added) return {};
  while (i < n) items.push_back(old(i++));
  return emit(items, ItemRef{nullptr, 0, 0, slot_of(page, n)}, keeps_slots(page) ? page : nullptr);
}

// The block's entries split among the children by the page's keys; each child that takes
// some is merged, and what it became takes its place among the items.
BlockInsert::Piece BlockInsert::merge_inner(const unsigned char* page, std::size_t lo,
                                            std::size_t hi, std::size_t depth) {
  const std::vector<BlockEntry>& entries = *entries_;
  const std::size_t n = get16(page);
  struct Group {
    std::size_t item, lo, hi;
  };
  std::vector<Group> groups;
  std::size_t j = 0;
  for (std::size_t e = lo; e < hi;) {
    while (j < n && order(item_at(page, j), entries[e]) < 0) ++j;
    const unsigned char* bound = j < n ? item_at(page, j) : nullptr;
    const unsigned char* before = j > 0 ? item_at(page, j - 1) : nullptr;
    std::size_t end = e;
    bool live = false;
    for (; end < hi && (!bound || order(bound, entries[end]) >= 0); ++end) {
      if (dropped_[end]) continue;
      if ((bound && order(bound, entries[end]) == 0) || unique_clash(before, bound, entries[end])) {
        dropped_[end] = 1;
        continue;
      }
      live = true;
    }
    if (live) groups.push_back(Group{j, e, end});
    e = end;
  }
  std::vector<std::uint32_t> children;
  children.reserve(groups.size());
  for (const Group& g : groups) children.push_back(get32(item_at(page, g.item)));
  const Children read = read_children(children);
  std::vector<Piece> pieces(n + 1);
  bool changed = false;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    Piece& piece = pieces[groups[g].item];
    piece = merge(children[g], read.page(children[g]), groups[g].lo, groups[g].hi, depth + 1);
    changed = changed || piece.changed;
  }
  if (!changed) return {};
  std::vector<ItemRef> items;
  ItemRef last{};
  for (std::size_t i = 0; i <= n; ++i) {
    const unsigned char* p = item_at(page, i);
    std::uint32_t child = get32(p);
    const Piece& piece = pieces[i];
    if (piece.changed) {
      for (std::size_t u = 0; u < piece.ups.size(); ++u)
        items.push_back(ItemRef{reinterpret_cast<const unsigned char*>(piece.ups[u].key.data()),
                                piece.ups[u].recno, piece.pages[u], -1});
      child = piece.pages.back();
    }
    if (i < n)
      items.push_back(ItemRef{p + 8, get32(p + 4), child, slot_of(page, i)});
    else
      last = ItemRef{nullptr, 0, child, slot_of(page, n)};
  }
  return emit(items, last, keeps_slots(page) ? page : nullptr);
}

// The items (entries, then `last` with the last child) on new pages: one when they fit,
// keeping the old page's slots; else cut evenly, the entries between the pages going up.
BlockInsert::Piece BlockInsert::emit(const std::vector<ItemRef>& items, ItemRef last,
                                     const unsigned char* old_page) {
  const std::size_t total = items.size();
  const std::size_t max = shape_.max_items;
  Piece out;
  out.changed = true;
  unsigned char bytes[kPageSize];
  if (total <= max) {
    const std::uint32_t offset = file_.allocate_written();
    encode(items.data(), total, last, old_page, bytes);
    put(offset, bytes);
    out.pages.push_back(offset);
    return out;
  }
  const std::size_t pages = (total + 1 + max) / (max + 1);  // ceil((total + 1) / (max + 1))
  const std::size_t staying = total - (pages - 1);
  std::size_t at = 0;
  for (std::size_t p = 0; p < pages; ++p) {
    const std::size_t count = staying / pages + (p < staying % pages ? 1 : 0);
    const bool more = p + 1 < pages;
    const ItemRef tail{nullptr, 0, more ? items[at + count].child : last.child, -1};
    encode(items.data() + at, count, tail, nullptr, bytes);
    const std::uint32_t offset = file_.allocate_written();
    put(offset, bytes);
    out.pages.push_back(offset);
    at += count;
    if (more) {
      const ItemRef& up = items[at++];
      out.ups.push_back(
          Up{std::string(reinterpret_cast<const char*>(up.key), shape_.key_size), up.recno});
    }
  }
  return out;
}

// One page of `count` entries and the last item. Over a copy of `old_page` (when given) the
// items keep their slots and new ones take the free slots, lowest first; on a fresh page the
// slots go in order. The offsets table lists the items in order, then the free slots.
void BlockInsert::encode(const ItemRef* items, std::size_t count, ItemRef last,
                         const unsigned char* old_page, unsigned char* out) const {
  const std::size_t slots = shape_.max_items + 1u;
  if (old_page)
    std::memcpy(out, old_page, kPageSize);
  else
    std::memset(out, 0, kPageSize);
  std::array<bool, kMostSlots> used{};
  std::array<int, kMostSlots> assigned{};
  const auto item = [&](std::size_t i) -> const ItemRef& { return i < count ? items[i] : last; };
  for (std::size_t i = 0; i <= count; ++i) {
    const int s = old_page ? item(i).slot : -1;
    assigned[i] = s >= 0 && !used[static_cast<std::size_t>(s)] ? s : -1;
    if (assigned[i] >= 0) used[static_cast<std::size_t>(s)] = true;
  }
  std::size_t free_slot = 0;
  for (std::size_t i = 0; i <= count; ++i) {
    if (assigned[i] >= 0) continue;
    while (used[free_slot]) ++free_slot;
    used[free_slot] = true;
    assigned[i] = static_cast<int>(free_slot);
  }
  put16(out, static_cast<std::uint16_t>(count));
  std::size_t t = 0;
  for (std::size_t i = 0; i <= count; ++i, ++t) {
    const std::uint32_t at = shape_.slot_offset(static_cast<std::uint16_t>(assigned[i]));
    put16(out + 2 + 2 * t, static_cast<std::uint16_t>(at));
    const ItemRef& it = item(i);
    put32(out + at, it.child);
    if (i < count) {
      put32(out + at + 4, it.recno);
      std::memcpy(out + at + 8, it.key, shape_.key_size);
    } else if (old_page && it.slot != assigned[i]) {
      std::memset(out + at + 4, 0, shape_.item_size - 4u);  // a slot new to the last item
    }
  }
  for (std::size_t s = 0; s < slots; ++s)
    if (!used[s])
      put16(out + 2 + 2 * t++,
            static_cast<std::uint16_t>(shape_.slot_offset(static_cast<std::uint16_t>(s))));
}

int BlockInsert::slot_of(const unsigned char* page, std::size_t i) const {
  const std::uint32_t rel = get16(page + 2 + 2 * i) - shape_.table_end();
  if (rel % shape_.item_size != 0 || rel / shape_.item_size > shape_.max_items) return -1;
  return static_cast<int>(rel / shape_.item_size);
}

// The page's items each in a slot of its own (another program may place them otherwise):
// then a copy of it can keep them there.
bool BlockInsert::keeps_slots(const unsigned char* page) const {
  std::array<bool, kMostSlots> seen{};
  for (std::size_t i = 0, n = get16(page); i <= n; ++i) {
    const int s = slot_of(page, i);
    if (s < 0 || seen[static_cast<std::size_t>(s)]) return false;
    seen[static_cast<std::size_t>(s)] = true;
  }
  return true;
}

// The children a page's entries go to, read in as few reads as their places allow: pages
// close together in the file in one read with the few between them.
BlockInsert::Children BlockInsert::read_children(std::vector<std::uint32_t> pages) {
  Children read;
  std::sort(pages.begin(), pages.end());
  std::size_t total = 0;
  for (std::size_t i = 0; i < pages.size();) {
    std::size_t last = i;
    while (last + 1 < pages.size() && pages[last + 1] - pages[last] <= kGapPages * kPageSize &&
           pages[last + 1] - pages[i] < kSpanPages * kPageSize)
      ++last;
    read.spans.push_back(Span{pages[i], pages[last] + kPageSize - pages[i], total});
    total += read.spans.back().size;
    i = last + 1;
  }
  read.bytes.resize(total);
  for (const Span& span : read.spans)
    file_.read_pages(span.first, span.size, read.bytes.data() + span.at);
  return read;
}

const unsigned char* BlockInsert::Children::page(std::uint32_t offset) const {
  for (const Span& span : spans)
    if (offset >= span.first && offset - span.first < span.size)
      return bytes.data() + span.at + (offset - span.first);
  return nullptr;
}

void BlockInsert::put(std::uint32_t offset, const unsigned char* page) {
  if (!run_.empty() && (offset != run_start_ + run_.size() || run_.size() >= kRunBytes)) flush();
  if (run_.empty()) run_start_ = offset;
  run_.insert(run_.end(), page, page + kPageSize);
}

void BlockInsert::flush() {
  if (run_.empty()) return;
  file_.write_pages(run_start_, run_.data(), run_.size());
  run_.clear();
}

}  // namespace qv::ntx
