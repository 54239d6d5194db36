// ntx_check.cpp: the full walk of an index: tree shape, key order across pages, the free list.
//
// Invariants:
//  1. Every page is read once, in tree order, so every entry is passed once, in key order
//     (inner entries between their children), and a caller's visitor sees them that way.
//  2. Memory is one bit a page of the file and the path of the walk, whatever the size.
#include <vector>

#include "ntx_index.h"

namespace qv {
namespace {

struct Walk {
  ntx::File& file;
  NtxCheckReport report;
  const NtxIndex::EntryVisitor& visit;
  std::vector<bool> seen;  // by page number
  bool stopped = false;  // the visitor asked to stop
  std::size_t leaf_depth = 0;
  bool have_last = false;
  std::string last_key;
  std::uint32_t last_recno = 0;

  void entry(const ntx::Item& it, std::uint32_t page) {
    if (have_last) {
      const int c = ntx::compare_keys(last_key, it.key);
      if (c > 0) ntx::damaged(file.path(), "keys out of order", page);
      if (c == 0 && last_recno > it.recno) ++report.records_out_of_order;
    }
    have_last = true;
    last_key = it.key;
    last_recno = it.recno;
    ++report.entries;
    if (visit && !stopped) stopped = !visit(it.key, it.recno);
  }

  // false when the page was reached before.
  bool mark(std::uint32_t offset) {
    const std::size_t n = offset / ntx::kPageSize;
    if (n >= seen.size()) seen.resize(n + 1);
    if (seen[n]) return false;
    seen[n] = true;
    return true;
  }

  void page(std::uint32_t offset, std::size_t depth) {
    if (depth > ntx::kMaxDepth)
      ntx::damaged(file.path(), "tree deeper than any index (a cycle)", offset);
    if (!mark(offset)) ntx::damaged(file.path(), "page reached twice (a cycle)", offset);
    ++report.pages;
    auto node = file.node(offset);
    if (node->leaf()) {
      if (leaf_depth == 0) leaf_depth = depth;
      if (depth != leaf_depth) ntx::damaged(file.path(), "leaves at different depths", offset);
      for (std::size_t i = 0; i < node->count() && !stopped; ++i) entry(node->items[i], offset);
      return;
    }
    for (std::size_t i = 0; i <= node->count() && !stopped; ++i) {
      page(node->items[i].child, depth + 1);
      if (i < node->count()) entry(node->items[i], offset);
    }
  }

  // The free list as far as it reads as ours, the spare pages and the pages of the intent's
  // list: apart from the tree and from each other.
  // A list that is not ours (another program's) only serves page reuse, so it is no fault.
  void free_pages() {
    const ntx::File::FreeList list = file.free_list();
    report.free_list_foreign = !list.trusted;
    for (std::uint32_t at : list.pages) {
      if (!mark(at)) ntx::damaged(file.path(), "free list runs into a used page or itself", at);
      ++report.free_pages;
    }
    for (std::uint32_t at : file.spare_pages()) {
      if (!mark(at)) ntx::damaged(file.path(), "a spare page is also a used page", at);
      ++report.spare_pages;
    }
    for (std::uint32_t at : file.intent_pages()) {
      if (!mark(at)) ntx::damaged(file.path(), "a page of the intent's list is also used", at);
      ++report.intent_pages;
    }
  }
};

}  // namespace

NtxCheckReport NtxIndex::check(const EntryVisitor& visit) {
  drop_ahead();
  file_->refresh();
  Walk walk{*file_, {}, visit, {}, false, 0, false, {}, 0};
  walk.seen.resize(file_->entry_limit() / (file_->shape().max_items + 1u));
  walk.page(file_->root(), 1);
  walk.report.depth = walk.leaf_depth;
  if (walk.stopped) return walk.report;
  walk.free_pages();
  return walk.report;
}

}  // namespace qv
