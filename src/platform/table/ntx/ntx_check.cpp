// ntx_check.cpp: the full walk of an index: tree shape, key order across pages, the free list.
#include <unordered_set>

#include "ntx_index.h"

namespace qv {
namespace {

struct Walk {
  ntx::File& file;
  NtxCheckReport report;
  std::unordered_set<std::uint32_t> seen;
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
  }

  void page(std::uint32_t offset, std::size_t depth) {
    if (depth > ntx::kMaxDepth)
      ntx::damaged(file.path(), "tree deeper than any index (a cycle)", offset);
    if (!seen.insert(offset).second)
      ntx::damaged(file.path(), "page reached twice (a cycle)", offset);
    ++report.pages;
    auto node = file.node(offset);
    if (node->leaf()) {
      if (leaf_depth == 0) leaf_depth = depth;
      if (depth != leaf_depth) ntx::damaged(file.path(), "leaves at different depths", offset);
      for (std::size_t i = 0; i < node->count(); ++i) entry(node->items[i], offset);
      return;
    }
    for (std::size_t i = 0; i <= node->count(); ++i) {
      page(node->items[i].child, depth + 1);
      if (i < node->count()) entry(node->items[i], offset);
    }
  }

  // The free list as far as it reads as ours, and the spare pages: apart from the tree.
  // A list that is not ours (another program's) only serves page reuse, so it is no fault.
  void free_pages() {
    const ntx::File::FreeList list = file.free_list();
    report.free_list_foreign = !list.trusted;
    for (std::uint32_t at : list.pages) {
      if (!seen.insert(at).second)
        ntx::damaged(file.path(), "free list runs into a used page or itself", at);
      ++report.free_pages;
    }
    for (std::uint32_t at : file.spare_pages()) {
      if (!seen.insert(at).second)
        ntx::damaged(file.path(), "a spare page is also a used page", at);
      ++report.spare_pages;
    }
  }
};

}  // namespace

NtxCheckReport NtxIndex::check() {
  file_->refresh();
  Walk walk{*file_, {}, {}, 0, false, {}, 0};
  walk.page(file_->root(), 1);
  walk.report.depth = walk.leaf_depth;
  walk.free_pages();
  return walk.report;
}

}  // namespace qv
