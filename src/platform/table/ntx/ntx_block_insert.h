// ntx_block_insert.h: a block of sorted entries merged into the tree in one pass over the
// pages' bytes.
//
// Runs inside a change (File::begin_change .. commit) that has staged nothing else. The
// entries go down the tree together: each page on their way is read once, the entries that
// land in a leaf are merged into its items in one pass, and a page that overflows is cut
// into as many pages as its items need at once, the entries between them going up to the
// parent in the same pass. No page is decoded into per-entry objects.
//
//   | Page                         | Written as                                            |
//   |------------------------------|-------------------------------------------------------|
//   | fits one page                | a copy of the old page's bytes on a new page: every   |
//   |                              | item keeps its slot, the new ones take free slots,    |
//   |                              | the offsets table rewritten in key order              |
//   | over full                    | k = ceil((T + 1) / (max + 1)) new pages for T keys,   |
//   |                              | the T - (k - 1) that stay spread evenly (items in    |
//   |                              | slots 0.. in order); the k - 1 between them go up     |
//   | root cut into several pages  | a new root above them (cut again while it overflows)  |
//
// Invariants:
//  1. The result holds the entries of the tree and of the block, each once, in the order a
//     key-by-key insert (TreeEditor::insert) gives them: a pair already there is not added,
//     and in a unique index no key that is there (or earlier in the block) is.
//  2. Every page but the root holds at least max / 2 keys afterwards (T + 1 > (k - 1)(max + 1)
//     for every cut), none more than max, and all leaves stay at one depth.
//  3. Copy on write: every changed page, and every page above one, goes to a page from
//     File::allocate_written (spare pages in file order first, then past the end) and the old
//     one is retired; pages are written as they are made, neighbouring ones in one write. No
//     write touches a page the committed tree reaches, so a failure anywhere leaves the old
//     index.
//  4. Every page read passes the checks of a page read for a lookup (File::read_page), and
//     none is reached twice (a page under two parents is damage).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "ntx_file.h"

namespace qv::ntx {

// One entry of a block: `key` is the index's key size bytes.
struct BlockEntry {
  const unsigned char* key;
  std::uint32_t recno;
};

class BlockInsert {
 public:
  explicit BlockInsert(File& file);
  // Merges `entries` (sorted by key bytes, then record number) into the tree; returns the
  // number added.
  std::size_t insert(const std::vector<BlockEntry>& entries);

 private:
  // A reference to an item while a page is put together: an entry (key, record, left child)
  // or, with key nullptr, the last item of a page that carries only its child. `slot` is the
  // slot it has in the old page (-1: none).
  struct ItemRef {
    const unsigned char* key;
    std::uint32_t recno;
    std::uint32_t child;
    int slot;
  };
  // An entry that goes up to the parent; its key kept here, as the page it came from goes.
  struct Up {
    std::string key;
    std::uint32_t recno;
  };
  // What a subtree became: the pages that take its place, left to right, and the entries
  // between them; `changed` false when nothing was added under it.
  struct Piece {
    bool changed = false;
    std::vector<std::uint32_t> pages;
    std::vector<Up> ups;
  };

  // Pages read together: span i holds the bytes of `size` bytes of pages from `first`.
  struct Span {
    std::uint32_t first;
    std::size_t size, at;
  };
  struct Children {
    std::vector<Span> spans;
    std::vector<unsigned char> bytes;
    const unsigned char* page(std::uint32_t offset) const;
  };

  Piece merge(std::uint32_t page, const unsigned char* read, std::size_t lo, std::size_t hi,
              std::size_t depth);
  Children read_children(std::vector<std::uint32_t> pages);
  Piece merge_leaf(const unsigned char* page, std::size_t lo, std::size_t hi);
  Piece merge_inner(const unsigned char* page, std::size_t lo, std::size_t hi, std::size_t depth);
  Piece emit(const std::vector<ItemRef>& items, ItemRef last, const unsigned char* old_page);
  void encode(const ItemRef* items, std::size_t count, ItemRef last, const unsigned char* old_page,
              unsigned char* out) const;
  void put(std::uint32_t offset, const unsigned char* page);
  void flush();
  bool keeps_slots(const unsigned char* page) const;
  int slot_of(const unsigned char* page, std::size_t i) const;

  int order(const unsigned char* item, const BlockEntry& e) const;
  bool same_key(const unsigned char* item, const BlockEntry& e) const;
  bool unique_clash(const unsigned char* before, const unsigned char* after,
                    const BlockEntry& e) const;

  File& file_;
  const Shape& shape_;
  bool unique_;
  const std::vector<BlockEntry>* entries_ = nullptr;
  std::vector<char> dropped_;  // entries found in the tree (or, unique, their key)
  std::unordered_set<std::uint32_t> visited_;  // the pages merged into
  std::size_t added_ = 0;
  std::vector<unsigned char> run_;  // pages made, not yet written: neighbours from run_start_
  std::uint32_t run_start_ = 0;
};

}  // namespace qv::ntx
