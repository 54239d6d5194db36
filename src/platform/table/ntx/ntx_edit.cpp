// ntx_edit.cpp: B-tree insertion (split upwards) and deletion (predecessor swap, then
// borrow from or merge with a sibling, level by level).
#include "ntx_edit.h"

#include <string>

namespace qv::ntx {
namespace {

Item moved(Item item) {
  item.slot = kNoSlot;  // a slot belongs to the page it was read from
  return item;
}

}  // namespace

bool TreeEditor::insert(std::string_view key, std::uint32_t recno) {
  if (file_.header().unique) {
    Path probe;
    const EntryOrder by_key = [&](const Item& it) { return compare_keys(it.key, key); };
    if (walker_.lower_bound(probe, by_key, false) && walker_.entry(probe).key == key) return false;
  }
  const EntryOrder order = [&](const Item& it) {
    const int c = compare_keys(it.key, key);
    if (c) return c;
    return it.recno < recno ? -1 : (it.recno > recno ? 1 : 0);
  };
  Path path;
  std::uint32_t page = file_.root();
  for (;;) {
    auto node = file_.node(page);
    int lo = 0, hi = static_cast<int>(node->count());
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (order(node->items[mid]) < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo < static_cast<int>(node->count()) && order(node->items[lo]) == 0) return false;
    if (path.size() >= kMaxDepth)
      damaged(file_.path(), "tree deeper than any index (a cycle)", page);
    path.push_back(Frame{page, lo});
    if (node->leaf()) break;
    page = node->items[lo].child;
  }
  Item item{0, recno, std::string(key), kNoSlot};
  // A leaf this change wrote already (a batch's keys land in the same leaves) takes the key
  // in place while it has room; its path is staged since that write.
  if (Node* own = file_.own_staged(path.back().page);
      own && own->count() < file_.shape().max_items) {
    own->items.insert(own->items.begin() + path.back().index, std::move(item));
    return true;
  }
  Node leaf = take(path.back().page);
  leaf.items.insert(leaf.items.begin() + path.back().index, std::move(item));
  insert_upwards(path, std::move(leaf));
  copy_path(path);
  return true;
}

// The page as the insert changes it: the change's own staged page emptied into it (the insert
// writes it again), else one the cache alone holds moved out of the cache, else a copy.
Node TreeEditor::take(std::uint32_t page) {
  if (Node* own = file_.own_staged(page)) return std::move(*own);
  return file_.take(page);
}

// Every page above a changed one is copied too, so that the new tree reaches the new pages
// from a new root (the file writes no page of the old tree).
void TreeEditor::copy_path(const Path& path) {
  for (const Frame& f : path) file_.touch(f.page);
}

// Writes `node` (the page at path level path.size() - 1, grown by one item); when it is
// over full, splits it: the lower half goes to a new page, the middle entry up to the parent.
void TreeEditor::insert_upwards(Path& path, Node node) {
  const std::size_t max = file_.shape().max_items;
  for (std::size_t level = path.size() - 1;; --level) {
    if (node.count() <= max) {
      file_.write_node(std::move(node));
      return;
    }
    const std::size_t h = node.count() / 2;
    Node left;
    left.offset = file_.allocate();
    left.items.reserve(h + 1);
    for (std::size_t i = 0; i < h; ++i) left.items.push_back(moved(std::move(node.items[i])));
    left.items.push_back(Item{node.items[h].child, 0, {}, kNoSlot});
    Item up = moved(std::move(node.items[h]));
    up.child = left.offset;
    node.items.erase(node.items.begin(), node.items.begin() + static_cast<long>(h) + 1);
    const std::uint32_t right = node.offset;
    file_.write_node(std::move(left));
    file_.write_node(std::move(node));
    if (level == 0) {
      Node root;
      root.offset = file_.allocate();
      root.items.push_back(std::move(up));
      root.items.push_back(Item{right, 0, {}, kNoSlot});
      const std::uint32_t root_page = root.offset;
      file_.write_node(std::move(root));
      file_.set_root(root_page);
      return;
    }
    const Frame& above = path[level - 1];
    if (Node* own = file_.own_staged(above.page); own && own->count() < max) {
      own->items.insert(own->items.begin() + above.index, std::move(up));
      return;
    }
    Node parent = take(above.page);
    parent.items.insert(parent.items.begin() + above.index, std::move(up));
    node = std::move(parent);
  }
}

void TreeEditor::erase_at(Path path) {
  Node node = copy(path.back().page);
  const int i = path.back().index;
  if (node.leaf()) {
    node.items.erase(node.items.begin() + i);
    file_.write_node(node);
  } else {
    // Swap in the predecessor, the last entry of the left subtree, and delete it there.
    walker_.push_rightmost(path, node.items[i].child);
    Node leaf = copy(path.back().page);
    if (leaf.count() == 0) damaged(file_.path(), "empty leaf under an entry", leaf.offset);
    Item& pred = leaf.items[leaf.count() - 1];
    node.items[i].key = pred.key;
    node.items[i].recno = pred.recno;
    leaf.items.erase(leaf.items.end() - 2);
    file_.write_node(node);
    file_.write_node(leaf);
  }
  rebalance(path, path.size() - 1);
  copy_path(path);
}

void TreeEditor::borrow_left(Node& x, Node& left, Node& parent, int j) {
  const std::size_t ln = left.count();
  Item in = moved(left.items[ln]);  // the child that moves over
  in.key = parent.items[j - 1].key;
  in.recno = parent.items[j - 1].recno;
  x.items.insert(x.items.begin(), in);
  parent.items[j - 1].key = left.items[ln - 1].key;
  parent.items[j - 1].recno = left.items[ln - 1].recno;
  left.items[ln].child = left.items[ln - 1].child;
  left.items.erase(left.items.begin() + static_cast<long>(ln) - 1);
}

void TreeEditor::borrow_right(Node& x, Node& right, Node& parent, int j) {
  Item& tail = x.items.back();
  tail.key = parent.items[j].key;
  tail.recno = parent.items[j].recno;
  x.items.push_back(Item{right.items[0].child, 0, {}, kNoSlot});
  parent.items[j].key = right.items[0].key;
  parent.items[j].recno = right.items[0].recno;
  right.items.erase(right.items.begin());
}

// Appends the separator parent[sep] and every item of `from` to `into` (its left
// neighbour), then drops the separator and `from` from the parent.
void TreeEditor::merge(Node& into, Node& from, Node& parent, int sep) {
  Item& tail = into.items.back();
  tail.key = parent.items[sep].key;
  tail.recno = parent.items[sep].recno;
  for (const Item& it : from.items) into.items.push_back(moved(it));
  parent.items[sep + 1].child = into.offset;
  parent.items.erase(parent.items.begin() + sep);
}

void TreeEditor::rebalance(Path& path, std::size_t level) {
  const std::size_t min = file_.shape().min_items();
  for (; level > 0; --level) {
    Node x = copy(path[level].page);
    if (x.count() >= min) return;
    Node parent = copy(path[level - 1].page);
    const int j = path[level - 1].index;
    const bool has_left = j > 0;
    const bool has_right = j < static_cast<int>(parent.count());
    if (!has_left && !has_right) return;  // a lone child of an empty page: nothing to even out
    if (has_left) {
      Node left = copy(parent.items[j - 1].child);
      if (left.count() > min) {
        borrow_left(x, left, parent, j);
        file_.write_node(left);
        file_.write_node(x);
        file_.write_node(parent);
        return;
      }
      if (!has_right || copy(parent.items[j + 1].child).count() <= min) {
        merge(left, x, parent, j - 1);
        file_.write_node(left);
        file_.release(x.offset);
        file_.write_node(parent);
        continue;
      }
    }
    Node right = copy(parent.items[j + 1].child);
    if (right.count() > min) {
      borrow_right(x, right, parent, j);
      file_.write_node(right);
      file_.write_node(x);
      file_.write_node(parent);
      return;
    }
    merge(x, right, parent, j);
    file_.write_node(x);
    file_.release(right.offset);
    file_.write_node(parent);
  }
  Node root = copy(file_.root());
  if (root.count() == 0 && !root.leaf()) {
    file_.set_root(root.items[0].child);
    file_.release(root.offset);
  }
}

}  // namespace qv::ntx
