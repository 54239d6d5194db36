// ntx_path.h: positions in the B-tree as paths from the root, and the moves between them.
//
// A Path lists one Frame per level from the root down. In every frame above the last, index
// is the item whose child the path went down into; in the last frame, index is the entry the
// path stands on (0 <= index < count). An empty path stands nowhere.
// Invariants:
//  1. Every move either returns true with the path on an entry, or returns false; moves that
//     return false leave the path as it was unless they say otherwise.
//  2. No path grows beyond kMaxDepth frames: a deeper descent is a cycle and a Fault.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "ntx_file.h"

namespace qv::ntx {

struct Frame {
  std::uint32_t page = 0;
  int index = 0;
};
using Path = std::vector<Frame>;

// Three-way comparison of an entry with the target of a search: < 0 when the entry sorts
// before it.
using EntryOrder = std::function<int(const Item&)>;

class Walker {
 public:
  explicit Walker(File& file) : file_(file) {}

  Item entry(const Path& path);
  bool first(Path& path);
  bool last(Path& path);
  bool next(Path& path);
  bool prev(Path& path);
  // Goes to the first entry that does not sort before the target. With stop_on_equal the
  // search ends at the first page holding an equal entry (for totally ordered targets).
  // Returns false (and an empty path) when every entry sorts before the target.
  bool lower_bound(Path& path, const EntryOrder& order, bool stop_on_equal);
  // The record of the first entry whose key begins with `text` (cut to the key size; a
  // text longer than the key sorts after a key equal to its beginning), 0 when none: one
  // descent over the pages' bytes (File::raw_page), the keys compared where they lie.
  std::uint32_t first_with_prefix(std::string_view text);
  // The first entry that does not sort before `text` (compared as first_with_prefix does):
  // false when there is none; else its record, its key (when `key` is given), and whether the
  // key begins with the text.
  bool first_from(std::string_view text, std::uint32_t& recno, std::string* key, bool& prefixed);
  // The records of up to `count` entries after the one `path` stands on, appended to `out`
  // in key order: the leaves read as bytes (File::passing_page), never decoded, the pages
  // above them taken as nodes, from the cache as the steps of a walk take them.
  void records_after(Path path, std::size_t count, std::vector<std::uint32_t>& out);
  // Down from `page` along the first (or last) items to a leaf; the path ends on the first
  // (or last) entry of that leaf, or on index 0 / -1 of an empty leaf.
  void push_leftmost(Path& path, std::uint32_t page);
  void push_rightmost(Path& path, std::uint32_t page);

 private:
  void push(Path& path, std::uint32_t page, int index);
  bool climb_next(Path& path);
  bool climb_prev(Path& path);
  File& file_;
};

}  // namespace qv::ntx
