// ntx_file.cpp: page I/O, cache, the index lock, and the commit of a change: staged pages
// placed on spare or new pages, then one header write.
#include "ntx_file.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "fault.h"
#include "ofd_lock.h"

namespace qv::ntx {
namespace {

constexpr std::size_t kCacheLimit = 8192;  // pages; the cache starts afresh beyond it
constexpr std::size_t kRunPages = 256;  // neighbouring pages a commit writes at once
constexpr std::size_t kLowSpares = 16;  // below this, a commit takes pages off the free list
constexpr unsigned char kTag[4] = {'Q', 'V', 'X', '1'};

std::uint64_t get64(const unsigned char* p) {
  return get32(p) | (static_cast<std::uint64_t>(get32(p + 4)) << 32);
}
void put64(unsigned char* p, std::uint64_t v) {
  put32(p, static_cast<std::uint32_t>(v));
  put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// Rounds up to a page boundary, so one byte past a boundary counts as a whole further page. The
// cap keeps the result inside the 32-bit offsets that pages are addressed by.
std::uint32_t round_up(std::uint64_t size) {
  const std::uint64_t end = (size + kPageSize - 1) / kPageSize * kPageSize;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(end, 0xFFFFFC00u));
}

}  // namespace

File::File(const std::string& path, Use use, bool writable)
    : path_(path),
      use_(use),
      writable_(writable),
      file_(writable ? TableFile::open_existing(path, true) : TableFile::open_read_only(path)) {
  read_header();
}

File::~File() {
  if (locked_) qv::unlock(file_.fd(), kIndexLockOffset, 1);
}

void File::read_at(void* buf, std::size_t n, std::uint64_t offset) {
  if (file_.read_at(offset, buf, n) < n)
    damaged(path_, "file ends inside a page", static_cast<std::uint32_t>(offset));
}

void File::write_at(const void* buf, std::size_t n, std::uint64_t offset) {
  if (!writable_) throw Fault(FaultKind::ReadOnly, path_ + ": index opened read-only");
  raw_.clear();
  drop_raw_pages();
  file_.write_at(offset, buf, n);
  if (offset + n > size_) size_ = offset + n;
}

std::uint64_t File::file_size() {
  size_ = file_.size();
  return size_;
}

void File::drop_cache() {
  cache_.clear();
  drop_raw_pages();
  raw_.clear();
  ++epoch_;
}

void File::read_header() {
  if (file_size() < kPageSize) damaged(path_, "shorter than its header", 0);
  read_at(sector_.data(), sector_.size(), 0);
  header_ = decode_header(sector_.data(), path_);
  shape_ = Shape{header_.key_size, header_.item_size, header_.max_items};
  // The size again after the sector: another station may have grown the file and committed
  // between the two reads, and every page a header names was written before that header.
  file_size();
  if (header_.root + static_cast<std::uint64_t>(kPageSize) > size_)
    damaged(path_, "root page past the end of the file", 0);
  read_commit_block();
}

// The commit block is believed only when the header still holds what that commit wrote;
// after another program's change its spare pages may be that program's pages.
void File::read_commit_block() {
  const unsigned char* s = sector_.data();
  const bool ours = std::memcmp(s + kBlockTag, kTag, 4) == 0;
  // The copy covers version, root and free list head (bytes 2 to 11). A program that changes any
  // of them without updating the copy makes the block stale, but the counter is still taken from
  // it.
  const bool current = ours && std::memcmp(s + kBlockCopy, s + 2, 10) == 0;
  counter_ = ours ? get64(s + kBlockCounter) : 0;
  spares_.clear();
  // These defaults stand at each early return below: no spares, and new pages go after the end of
  // the file.
  pages_end_ = round_up(size_);
  block_current_ = false;
  if (!current) return;
  const std::uint32_t end = get32(s + kBlockEnd);
  if (end % kPageSize || end <= header_.root) return;
  const std::uint16_t n = get16(s + kBlockSpareCount);
  if (n > kMaxSpares) return;
  std::unordered_set<std::uint32_t> seen;
  for (std::uint16_t i = 0; i < n; ++i) {
    const std::uint32_t p = get32(s + kBlockSpares + 4u * i);
    // One bad entry (zero, unaligned, past the end, the root, or a repeat) rejects the whole list,
    // so spares_ is filled only after all entries have passed.
    if (p == 0 || p % kPageSize || p >= end || p == header_.root || !seen.insert(p).second) return;
  }
  pages_end_ = end;
  for (std::uint16_t i = 0; i < n; ++i) spares_.push_back(get32(s + kBlockSpares + 4u * i));
  block_current_ = true;
}

std::optional<File::Intent> File::unfinished() const {
  const unsigned char* s = sector_.data();
  // A counter equal to mine_ means that this open made the last commit, and a record number of 0
  // means that the commit carried no intent.
  if (!block_current_ || counter_ == mine_ || get32(s + kBlockIntentRecno) == 0)
    return std::nullopt;
  return Intent{get32(s + kBlockIntentRecno), get64(s + kBlockIntentHash)};
}

bool File::names_list() const {
  const unsigned char* s = sector_.data();
  return block_current_ && get32(s + kBlockIntentRecno) == 0 &&
         std::memcmp(s + kBlockListTag, kListTag, 4) == 0;
}

// The pages of the header's list, its records into `out` when given. A list longer than the
// file (a cycle) or a page that does not read as a list page is damage.
std::vector<std::uint32_t> File::read_list(std::vector<ListedRecord>* out) {
  std::vector<std::uint32_t> pages;
  if (!names_list()) return pages;
  std::vector<ListedRecord> ignored;
  unsigned char bytes[kPageSize];
  for (std::uint32_t at = get32(sector_.data() + kBlockListHead); at != 0;) {
    if (at % kPageSize || at + static_cast<std::uint64_t>(kPageSize) > size_ ||
        pages.size() > size_ / kPageSize ||
        std::find(pages.begin(), pages.end(), at) != pages.end())
      damaged(path_, "the intent's list runs to page " + std::to_string(at), 0);
    read_at(bytes, sizeof bytes, at);
    pages.push_back(at);
    ignored.clear();
    at = decode_list_page(bytes, at, header_.key_size, size_, path_, out ? *out : ignored);
  }
  return pages;
}

std::vector<std::uint32_t> File::intent_pages() { return read_list(nullptr); }

std::optional<std::vector<ListedRecord>> File::unfinished_list() {
  if (!block_current_ || counter_ == mine_ || !names_list()) return std::nullopt;
  std::vector<ListedRecord> list;
  read_list(&list);
  return list;
}

// The list intent's pages, taken like the staged pages (spare pages first, then past the
// end), written before the commit's first sync; `head` gets the first.
void File::write_list(std::uint32_t& head) {
  const std::size_t n = list_pages_for(intent_list_.size(), header_.key_size);
  std::vector<std::uint32_t> pages(n);
  for (std::uint32_t& p : pages) p = fresh_page();
  unsigned char bytes[kPageSize];
  for (std::size_t k = n; k-- > 0;) {
    encode_list_page(intent_list_, k, header_.key_size, k + 1 < n ? pages[k + 1] : 0, bytes);
    write_at(bytes, sizeof bytes, pages[k]);
  }
  head = pages.front();
}

void File::undo_unfinished() {
  if (!locked() || changing_ || !unfinished()) throw Fault(path_ + ": internal: nothing to undo");
  Sector back = sector_;
  unsigned char* s = back.data();
  const std::uint32_t root = get32(s + kBlockPrevRoot), free_head = get32(s + kBlockPrevFree);
  if (root == 0 || root % kPageSize || root + static_cast<std::uint64_t>(kPageSize) > size_)
    damaged(path_, "the tree before the last change is not in the file", 0);
  // The version moves forward although the tree goes back, so other stations see a change. It
  // wraps from 65535 to 0; the 64-bit counter still tells the two sectors apart.
  put16(s + 2, static_cast<std::uint16_t>(header_.version + 1));
  put32(s + 4, root);
  put32(s + 8, free_head);
  put64(s + kBlockCounter, counter_ + 1);
  std::memcpy(s + kBlockCopy, s + 2, 10);
  put16(s + kBlockSpareCount, 0);  // the undone change's pages are lost until a build
  // This clears up to the end of the sector, so the intent and the previous root and free list go
  // too. An intent left here would make other opens find the change unfinished again.
  std::memset(s + kBlockSpares, 0, back.size() - kBlockSpares);
  write_sector(back);
  adopt(back);
  mine_ = counter_;
}

void File::adopt(const Sector& sector) {
  carried_.clear();  // another tree is the index: its pages may be among them
  sector_ = sector;
  drop_cache();
  header_ = decode_header(sector_.data(), path_);
  read_commit_block();
}

// Compares bytes 2 to 511, the same range that write_sector() writes.
bool File::version_moved() {
  unsigned char now[512];
  read_at(now, sizeof now - 2, 2);
  return std::memcmp(now, sector_.data() + 2, sizeof now - 2) != 0;
}

bool File::refresh() {
  // During a change the staged pages build on the current header, so it must not be replaced under
  // them.
  if (!shared() || changing_) return false;
  if (!version_moved()) return false;
  drop_cache();
  read_header();
  return true;
}

bool File::writer_active() {
  return !locked_ && shared() && locked_elsewhere(file_.fd(), kIndexLockOffset, 1, path_);
}

void File::reread() {
  drop_cache();
  read_header();
}

void File::check_children(const Node& node) {
  for (const Item& item : node.items) {
    if (item.child == 0) continue;
    // size_ may be old when another station has extended the file, so the real size is asked for
    // only when a child seems to lie past the end.
    if (item.child + static_cast<std::uint64_t>(kPageSize) > size_ &&
        item.child + static_cast<std::uint64_t>(kPageSize) > file_size())
      damaged(path_, "child offset " + std::to_string(item.child) + " past the end of the file",
              node.offset);
    if (item.child == node.offset) damaged(path_, "page is its own child", node.offset);
  }
}

std::shared_ptr<const Node> File::node(std::uint32_t offset) {
  if (changing_) {
    auto staged = staged_.find(offset);
    if (staged != staged_.end()) return staged->second;
  }
  auto found = cache_.find(offset);
  if (found != cache_.end()) return found->second;
  if (offset == 0 || offset % kPageSize) damaged(path_, "page offset " + std::to_string(offset), 0);
  unsigned char own[kPageSize];
  const unsigned char* page = page_bytes(offset, own);
  auto node = std::make_shared<Node>(decode_page(page, offset, shape_, path_));
  check_children(*node);
  if (cache_.size() >= kCacheLimit) cache_.clear();  // paths hold offsets, not pages
  cache_.emplace(offset, node);
  return node;
}

Node File::take(std::uint32_t offset) {
  std::shared_ptr<const Node> held = node(offset);
  auto cached = cache_.find(offset);
  const bool staged = changing_ && staged_.count(offset);
  if (staged || cached == cache_.end() || cached->second != held || held.use_count() != 2)
    return *held;
  cache_.erase(cached);
  return std::move(*std::const_pointer_cast<Node>(held));
}

// check_children over a page's bytes (check_page, then each child against the file).
void File::check_raw_children(const unsigned char* page, std::uint32_t offset) {
  if (check_page(page, offset, shape_, path_) + static_cast<std::uint64_t>(kPageSize) <= size_)
    return;  // every child inside the file as last seen
  const std::uint16_t n = get16(page);
  for (std::uint16_t i = 0; i <= n; ++i) {
    const std::uint32_t child = get32(page + get16(page + 2 + 2 * i));
    if (child == 0) continue;
    if (child + static_cast<std::uint64_t>(kPageSize) > size_ &&
        child + static_cast<std::uint64_t>(kPageSize) > file_size())
      damaged(path_, "child offset " + std::to_string(child) + " past the end of the file", offset);
  }
}

const unsigned char* File::raw_page(std::uint32_t offset) {
  const std::uint32_t number = offset / kPageSize;
  if (number < raw_pages_.size() && raw_pages_[number]) return raw_pages_[number]->data();
  if (offset == 0 || offset % kPageSize) damaged(path_, "page offset " + std::to_string(offset), 0);
  auto page = std::make_unique<RawPage>();
  const unsigned char* bytes = page_bytes(offset, page->data());
  if (bytes != page->data()) std::memcpy(page->data(), bytes, kPageSize);
  check_raw_children(page->data(), offset);
  if (raw_held_.size() >= kRawPages) drop_raw_leaves();
  if (number >= raw_pages_.size()) raw_pages_.resize(number + 1);
  raw_pages_[number] = std::move(page);
  raw_held_.push_back(number);
  return raw_pages_[number]->data();
}

const unsigned char* File::passing_page(std::uint32_t offset, unsigned char* own) {
  const std::uint32_t number = offset / kPageSize;
  if (number < raw_pages_.size() && raw_pages_[number]) return raw_pages_[number]->data();
  if (offset == 0 || offset % kPageSize) damaged(path_, "page offset " + std::to_string(offset), 0);
  const unsigned char* bytes = page_bytes(offset, own);
  check_raw_children(bytes, offset);
  return bytes;
}

void File::read_page(std::uint32_t offset, unsigned char* out) {
  const std::uint32_t number = offset / kPageSize;
  if (number < raw_pages_.size() && raw_pages_[number]) {
    std::memcpy(out, raw_pages_[number]->data(), kPageSize);
    return;
  }
  read_pages(offset, kPageSize, out);
  check_read(out, offset);
}

void File::read_pages(std::uint32_t offset, std::size_t size, unsigned char* out) {
  ++page_reads_;
  read_at(out, size, offset);
}

void File::check_read(const unsigned char* page, std::uint32_t offset) {
  if (offset == 0 || offset % kPageSize) damaged(path_, "page offset " + std::to_string(offset), 0);
  check_raw_children(page, offset);
}

// The leaves go, the inner pages stay (every lookup passes them), unless they alone fill
// half the room.
void File::drop_raw_leaves() {
  std::vector<std::uint32_t> kept;
  for (std::uint32_t number : raw_held_) {
    std::unique_ptr<RawPage>& page = raw_pages_[number];
    if (get32(page->data() + get16(page->data() + 2)) == 0)
      page.reset();
    else
      kept.push_back(number);
  }
  raw_held_.swap(kept);
  if (raw_held_.size() >= kRawPages / 2) drop_raw_pages();
}

void File::drop_raw_pages() {
  for (std::uint32_t number : raw_held_) raw_pages_[number].reset();
  raw_held_.clear();
}

const unsigned char* File::page_bytes(std::uint32_t offset, unsigned char* own) {
  if (offset >= raw_first_ && offset - raw_first_ < raw_.size())
    return raw_.data() + (offset - raw_first_);
  ++page_reads_;
  if (!pages_ahead_) {
    read_at(own, kPageSize, offset);
    return own;
  }
  raw_.resize(static_cast<std::size_t>(kPagesAhead) * kPageSize);
  const std::size_t got = file_.read_at(offset, raw_.data(), raw_.size());
  raw_.resize(got - got % kPageSize);
  raw_first_ = offset;
  if (raw_.empty()) damaged(path_, "file ends inside a page", offset);
  return raw_.data();
}

bool File::lock() {
  if (!writable_) throw Fault(FaultKind::ReadOnly, path_ + ": index opened read-only");
  if (locked()) return true;
  if (!shared()) {
    held_ = true;
    return true;
  }
  if (!try_lock(file_.fd(), kIndexLockOffset, 1, LockKind::Exclusive, path_)) return false;
  locked_ = true;
  return true;
}

void File::unlock() noexcept {
  if (changing_) abort();
  // Once the lock is gone another station may commit, and restoring the kept sector would then
  // wipe out its change.
  undo_.reset();
  held_ = false;
  if (!locked_) return;
  qv::unlock(file_.fd(), kIndexLockOffset, 1);
  locked_ = false;
}

void File::begin_change() {
  if (!locked()) throw Fault(FaultKind::Lock, path_ + ": index change without the index lock");
  if (changing_) return;
  if (header_.max_items < 2)
    throw Fault(path_ + ": cannot change an index of fewer than two keys per page");
  if (shared() && version_moved()) reread();
  file_size();
  undo_.reset();
  root_ = header_.root;
  next_end_ = pages_end_;
  pool_ = spares_;
  if (!block_current_ || counter_ != mine_) carried_.clear();  // another commit came between
  carried_in_ = !carried_.empty();
  pool_.insert(pool_.end(), carried_.begin(), carried_.end());
  next_carried_.clear();
  staged_.clear();
  fresh_.clear();
  freed_ = read_list(nullptr);  // the last commit's list: no one's once this one commits
  changing_ = true;
}

void File::abort() noexcept {
  changing_ = false;
  intent_recno_ = 0;
  intent_hash_ = 0;
  intent_list_.clear();
  staged_.clear();
  fresh_.clear();
  freed_.clear();
  pool_.clear();
  ++epoch_;
}

void File::write_node(Node node) {
  if (!changing_) throw Fault(FaultKind::Lock, path_ + ": index change without the index lock");
  if (node.items.empty() || node.count() > shape_.max_items)
    throw Fault(path_ + ": internal: page overfull");
  const std::uint32_t offset = node.offset;
  staged_[offset] = std::make_shared<Node>(std::move(node));
}

// A page staged by write_node is held by staged_ alone; one only touched is the cache's too.
Node* File::own_staged(std::uint32_t offset) {
  if (!changing_) return nullptr;
  auto it = staged_.find(offset);
  if (it == staged_.end() || it->second.use_count() != 1) return nullptr;
  return std::const_pointer_cast<Node>(it->second).get();
}

std::uint32_t File::fresh_page() {
  if (!pool_.empty()) {
    const std::uint32_t page = pool_.back();
    pool_.pop_back();
    return page;
  }
  if (next_end_ + static_cast<std::uint64_t>(kPageSize) > 0xFFFFFFFFull)
    throw Fault(path_ + ": index file too large");
  const std::uint32_t page = next_end_;
  next_end_ += kPageSize;
  return page;
}

std::uint32_t File::allocate() {
  if (!changing_) throw Fault(FaultKind::Lock, path_ + ": index change without the index lock");
  const std::uint32_t page = fresh_page();
  fresh_.insert(page);
  return page;
}

std::uint32_t File::allocate_written() {
  if (!changing_) throw Fault(FaultKind::Lock, path_ + ": index change without the index lock");
  return fresh_page();
}

void File::write_pages(std::uint32_t offset, const unsigned char* bytes, std::size_t size) {
  if (!changing_) throw Fault(FaultKind::Lock, path_ + ": index change without the index lock");
  write_at(bytes, size, offset);
}

void File::order_pool() { std::sort(pool_.begin(), pool_.end(), std::greater<>()); }

void File::release(std::uint32_t offset) {
  staged_.erase(offset);
  if (fresh_.erase(offset)) {
    pool_.push_back(offset);
  } else if (std::find(freed_.begin(), freed_.end(), offset) == freed_.end()) {
    // The committed tree still reaches this page until the header is written, so this change may
    // not reuse it.
    freed_.push_back(offset);
  }
}

// A page this change released is left alone: one of the old tree is in freed_, one the
// change had taken fresh (perhaps past the file's end, never written) is back in pool_.
void File::touch(std::uint32_t offset) {
  const auto released = [offset](const std::vector<std::uint32_t>& pages) {
    return std::find(pages.begin(), pages.end(), offset) != pages.end();
  };
  if (staged_.count(offset) || released(freed_) || released(pool_)) return;
  staged_[offset] = node(offset);
}

bool File::free_page_is_ours(std::uint32_t page, std::uint32_t& next) {
  if (page < kPageSize || page % kPageSize || page + static_cast<std::uint64_t>(kPageSize) > size_)
    return false;
  unsigned char bytes[kPageSize];
  read_at(bytes, sizeof bytes, page);
  next = get32(bytes);
  // A link of 0 ends the list and passes this test.
  if (next % kPageSize || next == page || next + static_cast<std::uint64_t>(kPageSize) > size_)
    return false;
  return std::all_of(bytes + 4, bytes + kPageSize, [](unsigned char b) { return b == 0; });
}

File::FreeList File::free_list() {
  FreeList list;
  std::unordered_set<std::uint32_t> seen;
  std::uint32_t at = header_.free_page;
  while (at) {
    std::uint32_t next = 0;
    // The seen set stops a list that loops back on itself; the pages gathered before the break are
    // kept.
    if (!seen.insert(at).second || !free_page_is_ours(at, next)) {
      list.trusted = false;
      break;
    }
    list.pages.push_back(at);
    at = next;
  }
  return list;
}

// Gives every changed page of the old tree a new page, points the staged pages at the new
// places, and returns them, in file order, as they will be written.
std::vector<std::uint32_t> File::place_staged() {
  std::unordered_map<std::uint32_t, std::uint32_t> moved;
  moved.reserve(staged_.size());
  for (const auto& [offset, page] : staged_)
    if (!fresh_.count(offset)) moved[offset] = fresh_page();
  auto map = [&](std::uint32_t p) {
    auto it = moved.find(p);
    return it == moved.end() ? p : it->second;
  };
  std::unordered_map<std::uint32_t, std::shared_ptr<const Node>> placed;
  placed.reserve(staged_.size());
  for (const auto& [offset, page] : staged_) {
    // A page staged by write_node is this change's own; one only touched is the cache's.
    auto copy =
        page.use_count() == 1 ? std::const_pointer_cast<Node>(page) : std::make_shared<Node>(*page);
    copy->offset = map(offset);
    for (Item& item : copy->items)
      if (item.child) item.child = map(item.child);
    placed[copy->offset] = std::move(copy);
  }
  root_ = map(root_);
  staged_ = std::move(placed);
  for (const auto& [from, to] : moved) freed_.push_back(from);
  std::vector<std::uint32_t> order;
  for (const auto& [offset, page] : staged_) order.push_back(offset);
  std::sort(order.begin(), order.end());
  return order;
}

// The spare pages after this change: the pages that left the tree (never written before
// the commit) and the unused spares. Beyond kMaxSpares, unused spares go onto the free list
// (they are no one's, so linking them is safe before the commit); below kLowSpares, pages
// are taken off the free list (read only: the commit's header removes them from it).
void File::settle_spares(std::vector<std::uint32_t> freed, std::uint32_t& free_head) {
  if (freed.size() > kMaxSpares) {  // carried to this open's next change (invariant 5)
    next_carried_.assign(freed.begin() + kMaxSpares, freed.end());
    freed.resize(kMaxSpares);
  }
  std::vector<std::uint32_t> spares = std::move(freed);
  std::uint32_t next = 0;
  const bool list_ours = free_head == 0 || free_page_is_ours(free_head, next);
  std::vector<std::uint32_t> listed;
  for (std::uint32_t page : pool_) {
    if (spares.size() < kMaxSpares)
      spares.push_back(page);
    else if (list_ours)
      listed.push_back(page);
  }
  link_free_pages(std::move(listed), free_head);
  std::unordered_set<std::uint32_t> taken(spares.begin(), spares.end());
  while (spares.size() < kLowSpares && free_head && free_page_is_ours(free_head, next) &&
         taken.insert(free_head).second) {
    spares.push_back(free_head);
    free_head = next;
  }
  pool_ = std::move(spares);
}

// `pages` put at the head of the free list in file order (each links to the next, the last
// to the old head), neighbouring pages written with one write.
void File::link_free_pages(std::vector<std::uint32_t> pages, std::uint32_t& free_head) {
  if (pages.empty()) return;
  std::sort(pages.begin(), pages.end());
  std::vector<unsigned char> run;
  std::uint32_t run_start = 0;
  const auto flush = [&] {
    if (!run.empty()) write_at(run.data(), run.size(), run_start);
    run.clear();
  };
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (run.empty() || pages[i] != run_start + run.size() || run.size() >= kRunPages * kPageSize) {
      flush();
      run_start = pages[i];
    }
    run.resize(run.size() + kPageSize, 0);
    put32(run.data() + run.size() - kPageSize, i + 1 < pages.size() ? pages[i + 1] : free_head);
  }
  flush();
  free_head = pages.front();
}

// The staged pages in file order, each run of neighbouring pages (up to kRunPages) in one
// write.
void File::write_staged(const std::vector<std::uint32_t>& order) {
  std::vector<unsigned char> run;
  run.reserve(std::min(order.size(), kRunPages) * kPageSize);
  std::uint32_t run_start = 0;
  const auto flush = [&] {
    if (!run.empty()) write_at(run.data(), run.size(), run_start);
    run.clear();
  };
  for (std::uint32_t offset : order) {
    if (run.empty() || offset != run_start + run.size() || run.size() >= kRunPages * kPageSize) {
      flush();
      run_start = offset;
    }
    run.resize(run.size() + kPageSize);
    encode_page(*staged_[offset], shape_, run.data() + run.size() - kPageSize);
  }
  flush();
}

void File::write_sector(const Sector& sector) { write_at(sector.data() + 2, sector.size() - 2, 2); }

void File::commit() {
  if (!changing_) return;
  if (staged_.empty() && freed_.empty() && root_ == header_.root && !carried_in_) {
    abort();
    return;
  }
  try {
    write_staged(place_staged());
    std::uint32_t list_head = 0;
    if (!intent_list_.empty()) write_list(list_head);
    std::uint32_t free_head = header_.free_page;
    settle_spares(freed_, free_head);
    file_.sync();  // the new pages on the disk before the header that names them
    Sector next = sector_;
    unsigned char* s = next.data();
    put16(s + 2, static_cast<std::uint16_t>(header_.version + 1));
    put32(s + 4, root_);
    put32(s + 8, free_head);
    std::memset(s + kBlockTag, 0, next.size() - kBlockTag);
    std::memcpy(s + kBlockTag, kTag, 4);
    put64(s + kBlockCounter, counter_ + 1);
    std::memcpy(s + kBlockCopy, s + 2, 10);
    put32(s + kBlockEnd, std::max(next_end_, pages_end_));
    put16(s + kBlockSpareCount, static_cast<std::uint16_t>(pool_.size()));
    for (std::size_t i = 0; i < pool_.size(); ++i) put32(s + kBlockSpares + 4 * i, pool_[i]);
    put32(s + kBlockIntentRecno, list_head ? 0 : intent_recno_);
    put64(s + kBlockIntentHash, list_head ? 0 : intent_hash_);
    if (list_head) {
      std::memcpy(s + kBlockListTag, kListTag, 4);
      put32(s + kBlockListHead, list_head);
    }
    put32(s + kBlockPrevRoot, header_.root);
    put32(s + kBlockPrevFree, header_.free_page);
    write_sector(next);
    file_.sync();  // the change committed on the disk before anyone is told it is done
    undo_ = sector_;
    sector_ = next;
    carried_ = std::move(next_carried_);
  } catch (...) {
    abort();
    throw;
  }
  header_ = decode_header(sector_.data(), path_);
  read_commit_block();
  mine_ = counter_;
  for (std::uint32_t offset : freed_) cache_.erase(offset);
  // The pages as written (slots aside) join the cache; of a change of many pages (a batch's
  // block) only the inner ones, which the next change walks again, so its leaves do not
  // push them out.
  const bool large = staged_.size() > kCacheLimit / 8;
  for (auto& [offset, node] : staged_)
    if (!large || !node->leaf()) cache_[offset] = node;
  const auto kept = undo_;
  abort();
  undo_ = kept;
}

void File::undo_commit() {
  if (!undo_ || !locked()) throw Fault(path_ + ": internal: no change to undo");
  Sector back = *undo_;
  unsigned char* s = back.data();
  put16(s + 2, static_cast<std::uint16_t>(header_.version + 1));
  if (std::memcmp(s + kBlockTag, kTag, 4) != 0) {
    std::memset(s + kBlockTag, 0, back.size() - kBlockTag);
    std::memcpy(s + kBlockTag, kTag, 4);
    put32(s + kBlockEnd, round_up(size_));
  }
  put64(s + kBlockCounter, counter_ + 1);
  std::memcpy(s + kBlockCopy, s + 2, 10);
  write_sector(back);
  file_.sync();
  undo_.reset();
  adopt(back);
  mine_ = counter_;
}

}  // namespace qv::ntx
