// ntx_file.h: one open .NTX file: header, validated page cache, page allocation, the index
// lock and the version counter.
//
// Invariants:
//  1. Every page handed out was read from the file (or written by this object) and passed
//     decode_page plus the check that its children lie inside the file.
//  2. In shared use, refresh() compares the version counter (bytes 2..3) with the one the
//     cache belongs to; when it moved, the cache is dropped and the header read again.
//     In exclusive use the cache is kept for as long as the file is open.
//  3. epoch() changes whenever pages seen earlier may have changed (cache dropped, a page
//     written), so a cursor knows when its path must be found again.
//  4. Pages are written at once (write-through); the header fields that change (version,
//     root, free list) are written by commit(), which also moves the version counter on.
//     A change that wrote nothing leaves the header and the counter as they were.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "ntx_layout.h"
#include "table_file.h"

namespace qv::ntx {

enum class Use { Shared, Exclusive };

class File {
 public:
  File(const std::string& path, Use use, bool writable);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  const std::string& path() const { return path_; }
  const Header& header() const { return header_; }
  const Shape& shape() const { return shape_; }
  bool shared() const { return use_ == Use::Shared; }
  bool writable() const { return writable_; }
  std::uint64_t epoch() const { return epoch_; }
  // The most entries a tree in a file of this size can hold: a walk that goes on longer
  // meets pages twice (a page shared by two parents), which is damage.
  std::uint64_t entry_limit() const { return (size_ / kPageSize + 1) * (shape_.max_items + 1u); }

  // Shared use: notices another station's change (see invariant 2). Returns true when the
  // cache was dropped.
  bool refresh();
  // Reads the version counter again and tells whether it differs from the cached one.
  bool version_moved();
  // Shared use: another station holds the index lock, so pages may be half written.
  bool writer_active();
  // Drops the cache and reads the header again, whatever the version counter says.
  void reread();

  std::shared_ptr<const Node> node(std::uint32_t offset);

  // Changing. begin_change takes the index lock with a single try (shared use only) and
  // reads the header again; false means another station holds it.
  bool begin_change();
  void write_node(const Node& node);
  std::uint32_t allocate();
  // The page after `offset` on the free list (0 at its end), checked to lie in the file.
  std::uint32_t free_successor(std::uint32_t offset);
  void release(std::uint32_t offset);
  void set_root(std::uint32_t offset) { header_.root = offset; }
  // Moves the version counter on, writes the changed header fields, releases the lock; when
  // the change wrote nothing, only releases the lock.
  void commit();
  bool changing() const { return changing_; }

 private:
  void read_header();
  void read_at(void* buf, std::size_t n, std::uint64_t offset);
  void write_at(const void* buf, std::size_t n, std::uint64_t offset);
  std::uint64_t file_size();
  void drop_cache();
  void check_children(const Node& node);

  std::string path_;
  Use use_;
  bool writable_;
  TableFile file_;
  Header header_;
  Shape shape_;
  std::uint64_t size_ = 0;  // file size as last seen
  std::uint64_t epoch_ = 0;
  bool changing_ = false;
  bool written_ = false;  // a page or the header was written since begin_change
  bool locked_ = false;
  std::unordered_map<std::uint32_t, std::shared_ptr<const Node>> cache_;
};

}  // namespace qv::ntx
