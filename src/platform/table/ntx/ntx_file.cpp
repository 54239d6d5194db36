// ntx_file.cpp: page I/O, cache, free list and the index lock of one .NTX file.
#include "ntx_file.h"

#include "fault.h"
#include "ofd_lock.h"

namespace qv::ntx {
namespace {

constexpr std::size_t kCacheLimit = 8192;  // pages; the cache starts afresh beyond it

}  // namespace

File::File(const std::string& path, Use use, bool writable)
    : path_(path),
      use_(use),
      writable_(writable),
      file_(writable ? TableFile::open_existing(path, true) : TableFile::open_read_only(path)) {
  read_header();
}

File::~File() {
  if (locked_) unlock(file_.fd(), kIndexLockOffset, 1);
}

void File::read_at(void* buf, std::size_t n, std::uint64_t offset) {
  if (file_.read_at(offset, buf, n) < n)
    damaged(path_, "file ends inside a page", static_cast<std::uint32_t>(offset));
}

void File::write_at(const void* buf, std::size_t n, std::uint64_t offset) {
  if (!writable_) throw Fault(path_ + ": index opened read-only");
  written_ = true;  // a write that fails may have written part of its bytes
  file_.write_at(offset, buf, n);
  if (offset + n > size_) size_ = offset + n;
}

std::uint64_t File::file_size() {
  size_ = file_.size();
  return size_;
}

void File::drop_cache() {
  cache_.clear();
  ++epoch_;
}

void File::read_header() {
  unsigned char page[kPageSize];
  if (file_size() < kPageSize) damaged(path_, "shorter than its header", 0);
  read_at(page, sizeof page, 0);
  header_ = decode_header(page, path_);
  shape_ = Shape{header_.key_size, header_.item_size, header_.max_items};
  if (header_.root + static_cast<std::uint64_t>(kPageSize) > size_)
    damaged(path_, "root page past the end of the file", 0);
  if (header_.free_page && header_.free_page + static_cast<std::uint64_t>(kPageSize) > size_)
    damaged(path_, "free page past the end of the file", 0);
}

bool File::version_moved() {
  unsigned char v[2];
  read_at(v, 2, 2);
  return get16(v) != header_.version;
}

bool File::refresh() {
  if (!shared() || changing_) return false;
  if (!version_moved()) return false;
  drop_cache();
  read_header();
  return true;
}

bool File::writer_active() {
  return !locked_ && locked_elsewhere(file_.fd(), kIndexLockOffset, 1, path_);
}

void File::reread() {
  drop_cache();
  read_header();
}

void File::check_children(const Node& node) {
  for (const Item& item : node.items) {
    if (item.child == 0) continue;
    if (item.child + static_cast<std::uint64_t>(kPageSize) > size_ &&
        item.child + static_cast<std::uint64_t>(kPageSize) > file_size())
      damaged(path_, "child offset " + std::to_string(item.child) + " past the end of the file",
              node.offset);
    if (item.child == node.offset) damaged(path_, "page is its own child", node.offset);
  }
}

std::shared_ptr<const Node> File::node(std::uint32_t offset) {
  auto found = cache_.find(offset);
  if (found != cache_.end()) return found->second;
  if (offset == 0 || offset % kPageSize) damaged(path_, "page offset " + std::to_string(offset), 0);
  unsigned char page[kPageSize];
  read_at(page, sizeof page, offset);
  auto node = std::make_shared<Node>(decode_page(page, offset, shape_, path_));
  check_children(*node);
  if (cache_.size() >= kCacheLimit) cache_.clear();  // paths hold offsets, not pages
  cache_.emplace(offset, node);
  return node;
}

bool File::begin_change() {
  if (!writable_) throw Fault(path_ + ": index opened read-only");
  if (changing_) return true;
  if (header_.max_items < 2)
    throw Fault(path_ + ": cannot change an index of fewer than two keys per page");
  if (shared()) {
    if (!try_lock(file_.fd(), kIndexLockOffset, 1, LockKind::Exclusive, path_)) return false;
    locked_ = true;
    try {
      if (version_moved()) {
        drop_cache();
        read_header();
      }
      file_size();
    } catch (...) {
      unlock(file_.fd(), kIndexLockOffset, 1);
      locked_ = false;
      throw;
    }
  }
  changing_ = true;
  written_ = false;
  return true;
}

void File::write_node(const Node& node) {
  if (!changing_) throw Fault(path_ + ": index change without the index lock");
  if (node.items.empty() || node.count() > shape_.max_items)
    throw Fault(path_ + ": internal: page overfull");
  unsigned char page[kPageSize];
  encode_page(node, shape_, page);
  write_at(page, sizeof page, node.offset);
  auto stored = std::make_shared<Node>(decode_page(page, node.offset, shape_, path_));
  cache_[node.offset] = std::move(stored);
  ++epoch_;
}

std::uint32_t File::free_successor(std::uint32_t page) {
  unsigned char next[4];
  read_at(next, 4, page);
  const std::uint32_t after = get32(next);
  if (after % kPageSize || after == page ||
      (after && after + static_cast<std::uint64_t>(kPageSize) > file_size()))
    damaged(path_, "free list points outside the file", page);
  return after;
}

std::uint32_t File::allocate() {
  if (!changing_) throw Fault(path_ + ": index change without the index lock");
  if (header_.free_page) {
    const std::uint32_t page = header_.free_page;
    header_.free_page = free_successor(page);
    cache_.erase(page);
    return page;
  }
  const std::uint64_t end = (file_size() + kPageSize - 1) / kPageSize * kPageSize;
  if (end + kPageSize > 0xFFFFFFFFull) throw Fault(path_ + ": index file too large");
  unsigned char blank[kPageSize] = {};
  write_at(blank, sizeof blank, end);
  return static_cast<std::uint32_t>(end);
}

void File::release(std::uint32_t offset) {
  unsigned char page[kPageSize] = {};
  put32(page, header_.free_page);
  write_at(page, sizeof page, offset);
  header_.free_page = offset;
  cache_.erase(offset);
  ++epoch_;
}

void File::commit() {
  if (!changing_) return;
  changing_ = false;
  if (!written_) {
    if (locked_) unlock(file_.fd(), kIndexLockOffset, 1);
    locked_ = false;
    return;
  }
  header_.version = static_cast<std::uint16_t>(header_.version + 1);
  unsigned char fields[10];
  put16(fields, header_.version);
  put32(fields + 2, header_.root);
  put32(fields + 6, header_.free_page);
  try {
    write_at(fields, sizeof fields, 2);
  } catch (...) {
    if (locked_) unlock(file_.fd(), kIndexLockOffset, 1);
    locked_ = false;
    throw;
  }
  if (locked_) unlock(file_.fd(), kIndexLockOffset, 1);
  locked_ = false;
}

}  // namespace qv::ntx
