// ntx_edit.h: insertion and deletion of entries, with page splits, borrowing and merging.
//
// Runs inside a change (File::begin_change .. commit): pages are staged, and every page on
// the path to a changed one is staged too, so the commit can place the whole changed part on
// new pages under a new root. Invariants kept for the pages it stages:
//  1. Entries stay in order of (key bytes, record number); an equal pair is never added twice.
//  2. Every page but the root holds at least max/2 keys after a change that touched it, all
//     leaves stay at one depth, and a page never holds more than max keys.
//  3. Pages that leave the tree are released to the file, which reuses them only after the
//     commit that drops them (see ntx_file.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "ntx_path.h"

namespace qv::ntx {

class TreeEditor {
 public:
  explicit TreeEditor(File& file) : file_(file), walker_(file) {}

  // Adds (key, recno); false when the pair is there already, or when the index is unique
  // and holds the key.
  bool insert(std::string_view key, std::uint32_t recno);
  // Removes the entry that `path` stands on.
  void erase_at(Path path);

 private:
  Node copy(std::uint32_t page) { return *file_.node(page); }
  Node take(std::uint32_t page);
  void insert_upwards(Path& path, Node node);
  void copy_path(const Path& path);
  void rebalance(Path& path, std::size_t level);
  void borrow_left(Node& x, Node& left, Node& parent, int j);
  void borrow_right(Node& x, Node& right, Node& parent, int j);
  void merge(Node& into, Node& from, Node& parent, int sep);

  File& file_;
  Walker walker_;
};

}  // namespace qv::ntx
