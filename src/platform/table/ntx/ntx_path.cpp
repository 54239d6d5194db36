// ntx_path.cpp: in-order moves over B-tree paths.
#include "ntx_path.h"

#include <algorithm>
#include <cstring>

namespace qv::ntx {
namespace {

std::uint64_t big_endian_head(const unsigned char* bytes) {
  std::uint64_t v;
  std::memcpy(&v, bytes, sizeof v);
  return __builtin_bswap64(v);
}

// Compares an item's key with a seek text over the text's length (at most the key's): below
// 0 when the key sorts before the text; a text longer than the key sorts after a key equal
// to its beginning. The first eight bytes are compared as one number when the key has
// them, the rest byte by byte.
class PrefixOrder {
 public:
  PrefixOrder(std::string_view text, std::size_t key_size)
      : text_(reinterpret_cast<const unsigned char*>(text.data())),
        n_(std::min(text.size(), key_size)),
        longer_(text.size() > key_size),
        whole_heads_(key_size >= 8) {
    const std::size_t head = std::min<std::size_t>(n_, 8);
    unsigned char padded[8] = {};
    if (head) std::memcpy(padded, text_, head);
    mask_ = head ? ~std::uint64_t{0} << (8 * (8 - head)) : 0;
    head_ = big_endian_head(padded) & mask_;
  }
  int operator()(const unsigned char* item) const {
    const unsigned char* key = item + 8;
    int c = 0;
    if (!whole_heads_) {
      c = n_ ? std::memcmp(key, text_, n_) : 0;
    } else {
      const std::uint64_t head = big_endian_head(key) & mask_;
      if (head != head_) return head < head_ ? -1 : 1;
      if (n_ > 8) c = std::memcmp(key + 8, text_ + 8, n_ - 8);
    }
    return c != 0 ? c : (longer_ ? -1 : 0);
  }

 private:
  const unsigned char* text_;
  std::size_t n_;
  bool longer_;
  bool whole_heads_;  // every key has eight bytes to read as one number
  std::uint64_t mask_ = 0, head_ = 0;
};

}  // namespace

// Moves through the entries of the B-tree in key order, using a path of frames from the root
// instead of links between pages. Each step either goes down to the near end of a neighbouring
// subtree or, at the edge of a leaf, climbs to the closest ancestor with an entry on that side.
// Pages come from the File at every step, so a path holds only offsets and indexes.
Item Walker::entry(const Path& path) {
  return file_.node(path.back().page)->items[path.back().index];
}

void Walker::push(Path& path, std::uint32_t page, int index) {
  if (path.size() >= kMaxDepth) damaged(file_.path(), "tree deeper than any index (a cycle)", page);
  path.push_back(Frame{page, index});
}

void Walker::push_leftmost(Path& path, std::uint32_t page) {
  for (;;) {
    auto node = file_.node(page);
    push(path, page, 0);
    if (node->leaf()) return;
    page = node->items[0].child;
  }
}

// Inner frames get index n, the item with only a child, while the leaf gets its last entry, or -1
// when it is empty.
void Walker::push_rightmost(Path& path, std::uint32_t page) {
  for (;;) {
    auto node = file_.node(page);
    const int n = static_cast<int>(node->count());
    if (node->leaf()) {
      push(path, page, n - 1);
      return;
    }
    push(path, page, n);
    page = node->items[n].child;
  }
}

// Index i in a parent means the path went down left of entry i, so that entry comes next. If i
// equals the count there is none, and the climb goes on.
bool Walker::climb_next(Path& path) {
  for (;;) {
    path.pop_back();
    if (path.empty()) return false;
    const Frame& f = path.back();
    if (f.index < static_cast<int>(file_.node(f.page)->count())) return true;
  }
}

// Coming up from child i, the entry before it is i - 1; from child 0 the climb continues.
bool Walker::climb_prev(Path& path) {
  for (;;) {
    path.pop_back();
    if (path.empty()) return false;
    Frame& f = path.back();
    if (f.index > 0) {
      --f.index;
      return true;
    }
  }
}

void Walker::records_after(Path path, std::size_t count, std::vector<std::uint32_t>& out) {
  unsigned char own[kPageSize];
  const auto item = [](const unsigned char* p, int i) { return p + get16(p + 2 + 2 * i); };
  const std::size_t end = out.size() + count;
  bool on_leaf = !path.empty() && file_.node(path.back().page)->leaf();
  while (!path.empty() && out.size() < end) {
    if (on_leaf) {  // the leaf's entries after the path's, then the entry above it
      Frame& f = path.back();
      const unsigned char* p = file_.passing_page(f.page, own);
      const int n = get16(p);
      for (; f.index + 1 < n && out.size() < end; ++f.index)
        out.push_back(get32(item(p, f.index + 1) + 4));
      if (out.size() == end || !climb_next(path)) return;
      const Frame& up = path.back();
      out.push_back(file_.node(up.page)->items[static_cast<std::size_t>(up.index)].recno);
      on_leaf = false;
      continue;
    }
    // On an entry of a page above the leaves: the child after it, down to its first leaf,
    // whose path stands before its first entry.
    Frame& f = path.back();
    std::uint32_t page = file_.node(f.page)->items[static_cast<std::size_t>(++f.index)].child;
    for (;;) {
      const std::uint32_t child = get32(item(file_.passing_page(page, own), 0));
      push(path, page, child == 0 ? -1 : 0);
      if (child == 0) break;
      page = child;
    }
    on_leaf = true;
  }
}

bool Walker::first(Path& path) {
  path.clear();
  push_leftmost(path, file_.root());
  if (file_.node(path.back().page)->count() > 0) return true;
  return climb_next(path);
}

bool Walker::last(Path& path) {
  path.clear();
  push_rightmost(path, file_.root());
  if (path.back().index >= 0) return true;
  return climb_prev(path);
}

bool Walker::next(Path& path) {
  if (path.empty()) return false;
  Frame& f = path.back();
  auto node = file_.node(f.page);
  if (node->leaf() && f.index + 1 < static_cast<int>(node->count())) {  // within the leaf
    ++f.index;
    return true;
  }
  const Path saved = path;
  f.index += 1;
  bool ok;
  if (!node->leaf()) {
    push_leftmost(path, node->items[f.index].child);
    ok = file_.node(path.back().page)->count() > 0 || climb_next(path);
  } else {
    ok = f.index < static_cast<int>(node->count()) || climb_next(path);
  }
  if (!ok) path = saved;
  return ok;
}

bool Walker::prev(Path& path) {
  if (path.empty()) return false;
  Frame& f = path.back();
  auto node = file_.node(f.page);
  if (node->leaf() && f.index > 0) {  // within the leaf
    --f.index;
    return true;
  }
  const Path saved = path;
  bool ok;
  if (!node->leaf()) {
    push_rightmost(path, node->items[f.index].child);
    ok = path.back().index >= 0 || climb_prev(path);
  } else {
    ok = climb_prev(path);
  }
  if (!ok) path = saved;
  return ok;
}

std::uint32_t Walker::first_with_prefix(std::string_view text) {
  std::uint32_t recno = 0;
  bool prefixed = false;
  return first_from(text, recno, nullptr, prefixed) && prefixed ? recno : 0;
}

bool Walker::first_from(std::string_view text, std::uint32_t& recno, std::string* key,
                        bool& prefixed) {
  const Shape& shape = file_.shape();
  const PrefixOrder order(text, shape.key_size);
  std::uint32_t page = file_.root();
  bool found = false;
  for (std::size_t depth = 0;; ++depth) {
    if (depth >= kMaxDepth) damaged(file_.path(), "tree deeper than any index (a cycle)", page);
    const unsigned char* p = file_.raw_page(page);
    // The search reaches lines all over the page: ask for them all at once rather than
    // waiting for each in turn.
    for (std::size_t line = 0; line < kPageSize; line += 64) __builtin_prefetch(p + line);
    const int count = get16(p);
    const auto item = [&](int i) { return p + get16(p + 2 + 2 * i); };
    int lo = 0, hi = count;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (order(item(mid)) < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    // Every key under item lo's child sorts before item lo's own key: a key found further
    // down comes first.
    if (lo < count) {
      const unsigned char* at = item(lo);
      found = true;
      recno = get32(at + 4);
      if (key) key->assign(reinterpret_cast<const char*>(at + 8), shape.key_size);
      prefixed = order(at) == 0;
    }
    const std::uint32_t child = get32(item(lo));
    if (child == 0) return found;
    page = child;
  }
}

bool Walker::lower_bound(Path& path, const EntryOrder& order, bool stop_on_equal) {
  path.clear();
  std::uint32_t page = file_.root();
  for (;;) {
    auto node = file_.node(page);
    int lo = 0, hi = static_cast<int>(node->count());
    bool equal = false;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      const int c = order(node->items[mid]);
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
        if (c == 0) equal = true;
      }
    }
    equal = equal && lo < static_cast<int>(node->count()) && order(node->items[lo]) == 0;
    push(path, page, lo);
    // Without stop_on_equal the search goes on below an equal entry, because the left subtree may
    // hold earlier equal ones. If it holds none, the climb from the leaf returns to this entry.
    if ((stop_on_equal && equal) || node->leaf()) {
      if (lo < static_cast<int>(node->count())) return true;
      // All keys of the leaf sort before the target: with leaf A, B under parent entry D, a search
      // for C ends on D.
      return climb_next(path);
    }
    page = node->items[lo].child;
  }
}

}  // namespace qv::ntx
