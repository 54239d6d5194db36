// ntx_file.h: one open .NTX file: header, validated page cache, the index lock, and the
// change as one commit (pages written elsewhere, then one header write).
//
// Invariants:
//  1. Every page handed out was read from the file (or staged by the change under way) and
//     passed decode_page plus the check that its children lie inside the file.
//  2. In shared use, refresh() compares the header's first sector (version counter, root,
//     free list and this engine's commit block: a 64-bit change counter) with the one the
//     cache belongs to; when any byte moved, the cache is dropped and the header read
//     again. In exclusive use the cache is kept for as long as the file is open.
//  3. epoch() changes whenever pages seen earlier may have changed (cache dropped, a change
//     committed or undone), so a cursor knows when its path must be found again.
//  4. A change never writes a page that the committed tree or the committed free list
//     reaches: changed pages are staged in memory and written, at commit, to spare pages
//     (left over from earlier changes, recorded in the commit block) or past the committed
//     end of the pages; a block insert writes its pages there as it makes them
//     (write_pages), before the commit. One write of the header's first sector then commits the new root,
//     free list and commit block. Until it is made the file is the old index; once it is
//     made, the new one. A failed or abandoned change writes no header.
//  5. Pages that leave the tree become spare pages at the commit that drops them; they are
//     written only by a later change, so a reader whose header stayed the same through its
//     operation read one whole tree. Those beyond the commit block's room are kept by this
//     open (carried) and used by its next change while no other commit came between (a
//     change of many pages, a batch's block, frees as many as it writes); otherwise they are
//     lost to the file until a build.
//  6. With page read-ahead on (a reader's scan), a page not in the cache is read with the
//     pages after it (kPagesAhead in all) in one read; those are kept as bytes, decoded and
//     checked only when asked for, and go with the cache (dropped with it, and by any write
//     of this open), so they are as fresh as a page read then.
//  7. raw_page hands out a page's bytes as read from the file (or from the pages read ahead,
//     invariant 6), after they passed the same checks as node's; they are kept (up to
//     kRawPages; when full the leaves go first) as the cache is, and dropped with it and by
//     every write of this open. A lookup compares keys in them in place.
//  8. The free list is used only when every page taken from it reads as one of ours (a
//     link inside the file, the rest zero); otherwise it is left as it is and new pages go
//     to the end. The spare pages are trusted only while the header still holds the bytes
//     this engine's last commit wrote (no other program changed the index since).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ntx_intent_list.h"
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
  // The root of the tree as the change under way has it (the header's otherwise).
  std::uint32_t root() const { return changing_ ? root_ : header_.root; }
  const Shape& shape() const { return shape_; }
  bool shared() const { return use_ == Use::Shared; }
  bool writable() const { return writable_; }
  std::uint64_t epoch() const { return epoch_; }
  // The most entries a tree in a file of this size can hold: a walk that goes on longer
  // meets pages twice (a page shared by two parents), which is damage.
  // Pages in the file as last seen, the header's included.
  std::uint64_t pages() const { return size_ / kPageSize; }
  std::uint64_t entry_limit() const { return (size_ / kPageSize + 1) * (shape_.max_items + 1u); }

  // Shared use: notices another station's change (see invariant 2). Returns true when the
  // cache was dropped.
  bool refresh();
  // Reads the header's first sector again and tells whether it differs from the cached one.
  bool version_moved();
  // Pages read from the file so far (into the cache or the raw pages): an operation that
  // read none took every page from the cache of the header last read.
  std::uint64_t page_reads() const { return page_reads_; }
  // Shared use: another station holds the index lock.
  bool writer_active();
  // Drops the cache and reads the header again, whatever the header says.
  void reread();

  std::shared_ptr<const Node> node(std::uint32_t offset);
  // The bytes of the page at `offset`, checked (invariant 7); valid until the next call of
  // raw_page, node or any change.
  const unsigned char* raw_page(std::uint32_t offset);
  // The bytes of the page at `offset`, checked as raw_page checks them but not kept (in
  // `own`, kPageSize bytes, or in the pages read ahead): for a pass that reads each of many
  // leaves once. Valid until the next page read.
  const unsigned char* passing_page(std::uint32_t offset, unsigned char* own);
  static constexpr std::size_t kRawPages = 65536;
  // Invariant 6.
  static constexpr std::uint32_t kPagesAhead = 16;
  void set_page_read_ahead(bool on) {
    pages_ahead_ = on;
    if (!on) raw_.clear();
  }
  bool page_read_ahead() const { return pages_ahead_; }

  // The index lock (one try; shared use only, always granted in exclusive use).
  bool lock();
  void unlock() noexcept;
  bool locked() const { return locked_ || (!shared() && held_); }

  // Changing, under the lock. begin_change reads the header again when it moved.
  void begin_change();
  void write_node(Node node);  // staged, written at commit
  // A page this change staged with write_node and nobody else holds, for the change to edit
  // in place; nullptr for any other page.
  Node* own_staged(std::uint32_t offset);
  // The page for the change to edit and write: moved out of the cache when the cache alone
  // holds it (it is read again when wanted), else a copy.
  Node take(std::uint32_t offset);
  std::uint32_t allocate();  // the page of a new node
  void release(std::uint32_t offset);  // the page leaves the tree
  void touch(std::uint32_t offset);  // the page is copied: a child of it moves
  void set_root(std::uint32_t offset) { root_ = offset; }
  // For a change that writes pages as bytes (ntx_block_insert.h). True while the change under
  // way has staged, released and re-rooted nothing.
  bool untouched() const {
    return changing_ && staged_.empty() && freed_.empty() && root_ == header_.root;
  }
  // The page at `offset` as node() would check it, its bytes into `out` (kPageSize).
  void read_page(std::uint32_t offset, unsigned char* out);
  // `size` bytes of whole pages from `offset` into `out`, unchecked: each page is checked with
  // check_read before it is used.
  void read_pages(std::uint32_t offset, std::size_t size, unsigned char* out);
  // The checks read_page makes, over the bytes of the page at `offset`.
  void check_read(const unsigned char* page, std::uint32_t offset);
  // Pages of this change (from allocate) written at once; they are no one's until the commit.
  void write_pages(std::uint32_t offset, const unsigned char* bytes, std::size_t size);
  // A new page that the change writes itself with write_pages (a staged page takes
  // allocate).
  std::uint32_t allocate_written();
  // A page of the committed tree that this change replaced, named once.
  void retire(std::uint32_t offset) { freed_.push_back(offset); }
  // allocate() hands out the spare pages lowest first, so that pages made one after another
  // are neighbours as often as they can be.
  void order_pool();
  // Writes the staged pages and commits them with one header write; nothing when no page
  // changed and no carried page is to be settled (then they become spare pages or go onto
  // the free list). A Fault leaves the file as it was (invariant 4).
  void commit();
  void abort() noexcept;
  bool changing() const { return changing_; }
  // Pages freed by this open's last commit beyond the commit block's room (invariant 5).
  bool carrying() const { return !carried_.empty(); }
  // Under the same lock as the last commit: puts the header back as it was before it (with
  // the counters moved on), so the old tree, still whole, is the index again.
  bool can_undo() const { return undo_.has_value(); }
  void undo_commit();

  // The next commit records that it is the index change of record `recno`, whose table
  // write follows and gives it a key of hash `key_hash` (see ntx_index.h).
  void set_intent(std::uint32_t recno, std::uint64_t key_hash) {
    intent_recno_ = recno;
    intent_hash_ = key_hash;
  }
  struct Intent {
    std::uint32_t recno = 0;
    std::uint64_t key_hash = 0;
  };
  // The intent of the last commit when another open made it (this one finished or undid
  // its own), so its writer may have died before its table write.
  std::optional<Intent> unfinished() const;
  // Under the lock: the tree before that commit becomes the index again (its pages are
  // still whole: only that change came after).
  void undo_unfinished();
  // The next commit records that it moved the entries of every record of `list`, each to
  // the key given, and that their table writes follow: the list goes into pages of its own
  // (ntx_intent_list.h), written with the commit's pages before its first sync and named by
  // the header's intent. The next commit frees those pages as it frees pages of the tree.
  void set_intent_list(std::vector<ListedRecord> list) { intent_list_ = std::move(list); }
  // The list of the last commit when another open made it (as unfinished()); a list that
  // does not read whole is damage.
  std::optional<std::vector<ListedRecord>> unfinished_list();
  // Whether unfinished_list would give a list, without reading it.
  bool list_unfinished() const { return block_current_ && counter_ != mine_ && names_list(); }
  // This open's last commit is taken as another open's: its intent is settled by this
  // open's next change too (a table write that failed and could not be put right at once).
  void disown_last_commit() { mine_ = 0; }
  // Whether this open's own last commit named a list (its pages are freed by the next).
  bool holding_list() const { return block_current_ && counter_ == mine_ && names_list(); }
  // The pages of the list the header's intent names (none when it names a single record or
  // nothing, or the commit block is not believed).
  std::vector<std::uint32_t> intent_pages();

  // The free list from its head as far as it reads as ours; `trusted` false when it ends in
  // something else (another program's list, or damage).
  struct FreeList {
    std::vector<std::uint32_t> pages;
    bool trusted = true;
  };
  FreeList free_list();
  const std::vector<std::uint32_t>& spare_pages() const { return spares_; }

 private:
  using Sector = std::array<unsigned char, 512>;
  void read_header();
  void read_at(void* buf, std::size_t n, std::uint64_t offset);
  void write_at(const void* buf, std::size_t n, std::uint64_t offset);
  std::uint64_t file_size();
  void drop_cache();
  // The bytes of the page at `offset`: from the pages read ahead, or read (with the pages
  // after it when read-ahead is on).
  const unsigned char* page_bytes(std::uint32_t offset, unsigned char* own);
  void check_children(const Node& node);
  void read_commit_block();
  bool free_page_is_ours(std::uint32_t page, std::uint32_t& next);
  std::uint32_t fresh_page();
  std::vector<std::uint32_t> place_staged();
  void write_staged(const std::vector<std::uint32_t>& order);
  void settle_spares(std::vector<std::uint32_t> freed, std::uint32_t& free_head);
  void link_free_pages(std::vector<std::uint32_t> pages, std::uint32_t& free_head);
  void write_sector(const Sector& sector);
  void adopt(const Sector& sector);

  std::string path_;
  Use use_;
  bool writable_;
  TableFile file_;
  Header header_;
  Shape shape_;
  Sector sector_{};  // the header's first sector as last read or written
  std::uint64_t size_ = 0;  // file size as last seen
  std::uint64_t epoch_ = 0;
  std::uint64_t page_reads_ = 0;
  bool locked_ = false;  // the index lock (shared use)
  bool held_ = false;  // exclusive use: a lock() not yet unlocked
  std::unordered_map<std::uint32_t, std::shared_ptr<const Node>> cache_;
  using RawPage = std::array<unsigned char, kPageSize>;
  void drop_raw_pages();
  void drop_raw_leaves();
  void check_raw_children(const unsigned char* page, std::uint32_t offset);
  std::vector<std::unique_ptr<RawPage>> raw_pages_;  // by page number
  std::vector<std::uint32_t> raw_held_;  // the page numbers raw_pages_ holds
  bool pages_ahead_ = false;
  std::vector<unsigned char> raw_;  // pages read ahead, from raw_first_ on (invariant 6)
  std::uint32_t raw_first_ = 0;

  // From the commit block (invariant 6).
  std::uint64_t counter_ = 0;
  std::uint32_t pages_end_ = 0;  // committed end of the pages
  std::vector<std::uint32_t> spares_;
  bool block_current_ = false;
  std::uint64_t mine_ = 0;  // the counter of this open's last commit (0: none)
  std::uint32_t intent_recno_ = 0;
  std::uint64_t intent_hash_ = 0;
  std::vector<ListedRecord> intent_list_;  // the next commit's list intent
  bool names_list() const;
  std::vector<std::uint32_t> read_list(std::vector<ListedRecord>* out);
  void write_list(std::uint32_t& head);

  // The change under way.
  bool changing_ = false;
  std::uint32_t root_ = 0;
  std::uint32_t next_end_ = 0;
  std::unordered_map<std::uint32_t, std::shared_ptr<const Node>> staged_;
  std::unordered_set<std::uint32_t> fresh_;  // pages of this change (not in the old tree)
  std::vector<std::uint32_t> freed_;  // old-tree pages that leave the tree
  std::vector<std::uint32_t> pool_;  // spare pages not yet used by this change
  // Pages that left the tree at this open's last commit beyond the commit block's room
  // (invariant 5): no one's while that commit is the file's last.
  std::vector<std::uint32_t> carried_;
  std::vector<std::uint32_t> next_carried_;  // the change under way's, kept when it commits
  bool carried_in_ = false;  // the change under way took carried pages: its commit settles them
  std::optional<Sector> undo_;
};

// The commit block, in the header page after the unique flag (first sector only, so that
// one sector write commits).
constexpr std::size_t kBlockTag = 280;  // 4 bytes "QVX1"
constexpr std::size_t kBlockCounter = 284;  // 8: changes committed
constexpr std::size_t kBlockCopy = 292;  // 10: bytes 2..11 as this commit wrote them
constexpr std::size_t kBlockEnd = 302;  // 4: end of the pages at this commit
constexpr std::size_t kBlockSpareCount = 306;  // 2
constexpr std::size_t kBlockSpares = 308;  // 4 each
constexpr std::size_t kMaxSpares = 40;  // ends at 468
constexpr std::size_t kBlockIntentRecno = 468;  // 4: the record whose table write follows
constexpr std::size_t kBlockIntentHash = 472;  // 8: FNV-1a of the key that write gives it
// A list intent: record 0 at kBlockIntentRecno, so that a reader of single-record intents
// finds none, and in the hash's place the tag `QVL1` and the list's first page.
constexpr std::size_t kBlockListTag = 472;  // 4: "QVL1"
constexpr std::size_t kBlockListHead = 476;  // 4: the first page of the list
constexpr std::size_t kBlockPrevRoot = 480;  // 4: root before this commit
constexpr std::size_t kBlockPrevFree = 484;  // 4: free list before this commit; ends at 488

}  // namespace qv::ntx
