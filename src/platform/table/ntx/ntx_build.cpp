// ntx_build.cpp: bottom-up index writer.
//
// The tree's height is the least that holds every entry; each subtree of height h is cut
// into the fewest children a page of height h can have, with the entries spread evenly
// over them, which keeps every page at least half full (see ntx-format.md).
#include "ntx_build.h"

#include <vector>

#include "fault.h"
#include "new_file.h"
#include "ntx_layout.h"

namespace qv {
namespace {

using ntx::kPageSize;

class Builder {
 public:
  Builder(const std::string& path, TableFile& file, const ntx::Shape& shape, NtxKeyList& pairs,
          bool unique)
      : path_(path), file_(file), shape_(shape), pairs_(pairs), unique_(unique) {}

  std::uint64_t count_entries() {
    if (!unique_) return pairs_.size();
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < pairs_.size(); ++i)
      if (i == 0 || pairs_.key(i) != pairs_.key(i - 1)) ++n;
    return n;
  }

  // Writes a subtree of `height` levels holding `count` entries; returns its page offset.
  // The node of each height is kept from one page to the next, so its keys' buffers are
  // filled again rather than made for every key.
  std::uint32_t subtree(int height, std::uint64_t count) {
    if (nodes_.size() < static_cast<std::size_t>(height))
      nodes_.resize(static_cast<std::size_t>(height));
    ntx::Node& node = nodes_[static_cast<std::size_t>(height) - 1];
    std::size_t used = 0;
    if (height == 1) {
      for (std::uint64_t i = 0; i < count; ++i) take(item(node, used), 0);
      tail(item(node, used), 0);
      node.items.resize(used);
      return emit(node);
    }
    const std::uint64_t below = capacity(height - 1);
    const std::uint64_t children = (count + 1 + below) / (below + 1);  // ceil((count+1)/(below+1))
    const std::uint64_t spread = count - (children - 1);
    for (std::uint64_t c = 0; c < children; ++c) {
      const std::uint64_t size = spread / children + (c < spread % children ? 1 : 0);
      const std::uint32_t child = subtree(height - 1, size);
      if (c + 1 < children)
        take(item(node, used), child);
      else
        tail(item(node, used), child);
    }
    node.items.resize(used);
    return emit(node);
  }

  std::uint64_t capacity(int height) const {
    std::uint64_t cap = 1;
    for (int i = 0; i < height; ++i) {
      cap *= shape_.max_items + 1u;
      if (cap > (1ull << 40)) return 1ull << 40;  // more than any index can hold
    }
    return cap - 1;
  }

  void flush() {
    write(buffer_.data(), buffer_.size(), buffer_start_);
    buffer_start_ += buffer_.size();
    buffer_.clear();
  }

  void write(const void* data, std::size_t n, std::uint64_t offset) {
    file_.write_at(offset, data, n);
  }

 private:
  static ntx::Item& item(ntx::Node& node, std::size_t& used) {
    if (used == node.items.size()) node.items.emplace_back();
    return node.items[used++];
  }

  static void tail(ntx::Item& item, std::uint32_t child) {
    item.child = child;
    item.recno = 0;
    item.key.clear();
  }

  // The next pair into `item` (in a unique index, the first of each key).
  void take(ntx::Item& item, std::uint32_t child) {
    while (unique_ && next_ > 0 && next_ < pairs_.size() &&
           pairs_.key(next_) == pairs_.key(next_ - 1))
      ++next_;
    if (next_ + kPrefetch < pairs_.size()) __builtin_prefetch(pairs_.key(next_ + kPrefetch).data());
    item.child = child;
    item.key.assign(pairs_.key(next_));
    item.recno = pairs_.recno(next_);
    ++next_;
  }

  std::uint32_t emit(const ntx::Node& node) {
    if (next_offset_ > 0xFFFFFFFFull - kPageSize) throw Fault(path_ + ": index file too large");
    const std::uint32_t offset = static_cast<std::uint32_t>(next_offset_);
    next_offset_ += kPageSize;
    const std::size_t at = buffer_.size();
    buffer_.resize(at + kPageSize);
    encode_page(node, shape_, &buffer_[at]);
    if (buffer_.size() >= kBufferBytes) flush();
    return offset;
  }

  static constexpr std::size_t kBufferBytes = 256 * 1024;
  static constexpr std::size_t kPrefetch = 16;  // pairs ahead: they lie at random in memory
  std::string path_;
  TableFile& file_;
  ntx::Shape shape_;
  NtxKeyList& pairs_;
  bool unique_;
  std::size_t next_ = 0;
  std::uint64_t next_offset_ = kPageSize;
  std::uint64_t buffer_start_ = kPageSize;
  std::vector<unsigned char> buffer_;
  std::vector<ntx::Node> nodes_;  // by height - 1
};

constexpr const char* kTempPrefix = ".ntx-build-";

}  // namespace

std::uint64_t build_ntx(const std::string& path, const NtxBuildOptions& options, NtxKeyList& pairs,
                        const std::string& mode_like) {
  return build_ntx_staged(path, path, options, pairs, mode_like);
}

std::uint64_t build_ntx_staged(const std::string& path, const std::string& staged,
                               const NtxBuildOptions& options, NtxKeyList& pairs,
                               const std::string& mode_like) {
  const std::uint16_t key_size = pairs.key_size();
  if (key_size == 0 || key_size > ntx::kMaxKeySize)
    throw Fault(path + ": key size " + std::to_string(key_size) + " not possible in an index");
  if (options.key_expression.size() > ntx::kMaxExpression)
    throw Fault(path + ": key expression longer than 250 characters");
  ntx::Header header;
  header.key_size = key_size;
  header.item_size = static_cast<std::uint16_t>(key_size + 8);
  header.key_decimals = options.key_decimals;
  header.max_items = options.max_items ? options.max_items : ntx::default_max_items(key_size);
  if (header.max_items < 2 || !ntx::shape_fits(header.item_size, header.max_items))
    throw Fault(path + ": " + std::to_string(header.max_items) + " keys per page do not fit");
  header.half_items = header.max_items / 2;
  header.expression = options.key_expression;
  header.unique = options.unique;
  const ntx::Shape shape{header.key_size, header.item_size, header.max_items};

  pairs.sort();
  sweep_work_files(path, kTempPrefix);  // the files of builds that were killed
  // The mode and group of the index replaced, else of the table.
  NewFile file(staged, {path, mode_like}, kTempPrefix);
  file.file().set_fault_name(path);  // faults name the index being built
  Builder builder(path, file.file(), shape, pairs, options.unique);
  const std::uint64_t entries = builder.count_entries();
  int height = 1;
  while (builder.capacity(height) < entries) ++height;
  header.root = builder.subtree(height, entries);
  builder.flush();
  unsigned char page[kPageSize] = {};
  encode_header(header, page);
  builder.write(page, sizeof page, 0);
  file.put_in_place();
  return entries;
}

}  // namespace qv
