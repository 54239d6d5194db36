// dbt_memo.h: the .DBT memo file of a dBase III table.
//
// Blocks of 512 bytes; block 0 holds the next free block number (offset 0, 4 bytes) and the
// version byte 0x03 (offset 16). A memo is text from its first block up to 0x1A 0x1A.
// Invariants:
//  1. A new or changed memo is written as new blocks at the end of the file; old blocks are
//     never overwritten, so a reader that still holds an old block number reads the old text.
//  2. The next free block written is always past every block in use: the larger of the
//     header's number and the file size in blocks (some writers let the number lag). A
//     header number more than 128 blocks (64 KB) past the end of the file is damage and
//     is not used, so a memo is never written far past the end.
//  3. In shared use the block allocation happens under a lock of the memo file (byte
//     1,000,000,000 of the .DBT), so two writers never take the same blocks. A lock that
//     another station keeps for two seconds is the Fault "memo file busy".
//  4. A block number at or past the end of the file, or block 0 (the header: a field of
//     zeros is no memo and never gets here), is a Fault naming the file; reading never runs
//     past the end of the file.
//  5. A memo append whose write fails is taken back (write_undo.h): the file keeps its size
//     and its next free block.
//  6. take_back cuts the file back to an earlier extent only when every block past it is
//     one of the blocks its caller appended since (the next free block is the earlier one
//     plus those): another station's memo written meanwhile is never cut off.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os_clock.h"
#include "table_file.h"

namespace qv {

constexpr std::uint32_t kMemoBlock = 512;

class DbtMemo {
 public:
  DbtMemo() = default;
  static DbtMemo open(const std::string& path, bool writable_required);
  // Makes a new empty memo file (header block only) at `path`, which it never replaces:
  // the Fault "PATH: cannot create: File exists" when the name is taken (new_file.h). It
  // takes the mode and group of `mode_like` (its table).
  static DbtMemo create(const std::string& path, const std::string& mode_like);
  // Writes the header block of an empty memo file into the new file `f`.
  static void write_empty(TableFile& f);
  // The memo file over `f`, a memo file just made and put in place.
  static DbtMemo adopt(TableFile f) { return DbtMemo(std::move(f)); }

  bool is_open() const { return file_.is_open(); }
  const std::string& name() const { return file_.name(); }
  TableFile& file() { return file_; }
  const TableFile& file() const { return file_; }

  std::string read(std::uint32_t block) const;
  // The length of the text read() would give, read in small pieces (no copy of the text).
  std::uint64_t text_length(std::uint32_t block) const;
  // False when the memo at `block` holds no text (it starts with its end mark).
  bool has_text(std::uint32_t block) const;
  // Writes `text` into new blocks at the end and returns the first block number.
  // `shared` takes the allocation lock, waiting on `clock` while another station holds it.
  std::uint32_t append(std::string_view text, bool shared, OsClock& clock = system_clock());
  // True when another open (or program) holds the allocation lock: a memo is being written.
  bool allocation_locked_elsewhere() const;

  // The file's length and next free block, to take appended memos back to (take_back).
  struct Extent {
    std::uint64_t size = 0;
    std::uint32_t next_free = 0;
    std::string head;  // the header's first four bytes (the next free block as stored)
  };
  Extent extent() const;
  // Under the allocation lock (`shared`): when the blocks past `before` are the `blocks`
  // this caller appended since and no others (invariant 6), puts the header's bytes back and
  // cuts the file to its old length; true then. Otherwise changes nothing and returns false.
  bool take_back(const Extent& before, std::uint32_t blocks, bool shared,
                 OsClock& clock = system_clock());
  void sync() { file_.sync(); }
  void close() { file_.close(); }

 private:
  explicit DbtMemo(TableFile f) : file_(std::move(f)) {}
  std::uint32_t next_free() const;
  template <class Piece>
  void scan_text(std::uint32_t block, std::size_t chunk, Piece piece) const;
  TableFile file_;
};

// The header block of a memo file whose next free block is `next_free`.
std::string encode_dbt_header(std::uint32_t next_free);
// `text` followed by 0x1A 0x1A and zero padding to whole blocks.
std::string encode_memo_blocks(std::string_view text);
// The number of blocks encode_memo_blocks gives a text of `length` bytes.
std::uint32_t memo_block_count(std::size_t length);

}  // namespace qv
