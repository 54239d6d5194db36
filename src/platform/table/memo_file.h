// memo_file.h: a table's memo file, whatever its format: what the table, its append batches
// and pack ask of it.
//
// A memo field holds the number of the first block of its text in the memo file (0: no
// memo). The formats (memo_format.h) are classes derived from MemoFile: DbtMemo (dbt_memo.h),
// Dbt4Memo (dbt4_memo.h) and FptMemo (fpt_memo.h), through BlockMemo (block_memo.h);
// new_memo_file gives the table the one its header names.
// Invariants (each format keeps them; its header says how):
//  1. A memo is never overwritten: a new or changed memo goes to new blocks at the end of
//     the file, so a reader that still holds an old block number reads the old text.
//  2. In shared use blocks are taken under the memo file's allocation lock, so two writers
//     never take the same blocks; a lock another station keeps past a short wait (on the
//     clock given) is a Fault.
//  3. A block number outside the file is a Fault naming the file; reading never runs past
//     the end of the file.
//  4. An append whose write fails is taken back (the file keeps its size and next free
//     block); take_back cuts off only blocks its caller appended, never another station's.
//  5. An object that is not open still knows its format: it makes (create, write_empty,
//     compact_into) and opens memo files of it. Opened (open, adopt), it reads the layout
//     its file's header gives (the block size) and keeps to it; compact_into keeps it too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "memo_format.h"
#include "os_clock.h"
#include "table_file.h"

namespace qv {

class MemoFile {
 public:
  // The file's length and next free block, to take appended memos back to (take_back).
  struct Extent {
    std::uint64_t size = 0;
    std::uint32_t next_free = 0;
    std::string head;  // the header's bytes of the next free block, as stored
  };

  // Pack's writer of a new memo file: the memos one after another, then the header.
  class Compaction {
   public:
    virtual ~Compaction() = default;
    // Writes `text` as the next memo (buffered) and returns its first block.
    virtual std::uint32_t put(std::string_view text) = 0;
    // Writes what is buffered, then the header: the file is whole.
    virtual void finish() = 0;
  };

  MemoFile() = default;
  virtual ~MemoFile() = default;
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;

  bool is_open() const { return file_.is_open(); }
  TableFile& file() { return file_; }
  const TableFile& file() const { return file_; }
  // Reads and writes the memo file `f`, one of this format just made and put in place.
  void adopt(TableFile f) {
    file_ = std::move(f);
    read_layout();
  }
  void close() { file_.close(); }

  virtual void open(const std::string& path, bool writable_required) = 0;
  // Makes a new empty memo file at `path`, which it never replaces: the Fault "PATH: cannot
  // create: File exists" when the name is taken (new_file.h). It takes the mode and group of
  // `mode_like` (its table). The object reads and writes it then.
  virtual void create(const std::string& path, const std::string& mode_like) = 0;
  // Writes the header of an empty memo file into the new file `f`.
  virtual void write_empty(TableFile& f) const = 0;
  // A writer of a whole new memo file into the new, empty file `f`, which must outlive it.
  virtual std::unique_ptr<Compaction> compact_into(TableFile& f) const = 0;

  virtual std::string read(std::uint32_t block) const = 0;
  // The length of the text read() would give, without a copy of the text.
  virtual std::uint64_t text_length(std::uint32_t block) const = 0;
  // False when the memo at `block` holds no text.
  virtual bool has_text(std::uint32_t block) const = 0;
  // Writes `text` into new blocks at the end and returns the first block number. `shared`
  // takes the allocation lock, waiting on `clock` while another station holds it.
  // The text is on the disk when append returns, before any record can point at it.
  virtual std::uint32_t append(std::string_view text, bool shared, OsClock& clock) = 0;
  // As append, but the text is not synced: a batch writes many memos this way and calls
  // sync() once before it writes the records that point at them.
  virtual std::uint32_t append_unsynced(std::string_view text, bool shared, OsClock& clock) = 0;
  // Every memo appended so far on the disk (nothing when none was written since).
  virtual void sync() = 0;
  // The number of blocks append takes for a text of `length` bytes.
  virtual std::uint32_t block_count(std::size_t length) const = 0;
  // True when another open (or program) holds the allocation lock: a memo is being written.
  virtual bool allocation_locked_elsewhere() const = 0;

  virtual Extent extent() const = 0;
  // Under the allocation lock (`shared`): when the blocks past `before` are the `blocks`
  // this caller appended since and no others (invariant 4), puts the header's bytes back and
  // cuts the file to its old length; true then. Otherwise changes nothing and returns false.
  virtual bool take_back(const Extent& before, std::uint32_t blocks, bool shared,
                         OsClock& clock) = 0;

  // The checks of quorvel-db check, each "" when sound, else the problem. The header: its
  // numbers make sense (read_layout has refused what cannot be read at all).
  virtual std::string check_header() const = 0;
  // The memo a field points at: its block inside the file and its own header sound.
  // `end` gets the block after the memo's last.
  virtual std::string check_memo(std::uint32_t block, std::uint64_t& end) const = 0;
  // The header's next free block against `end`, the largest end of the memos in use, where
  // the format's other writers trust that number.
  virtual std::string check_next_free(std::uint64_t end) const = 0;

 protected:
  // Reads what the header of the file just opened says of its layout; a header that cannot
  // be read is a Fault naming the file.
  virtual void read_layout() {}
  TableFile file_;
};

// The memo file of a table, not open yet, of the format its header names.
std::unique_ptr<MemoFile> new_memo_file(MemoFormat format = MemoFormat::Dbt3);

}  // namespace qv
