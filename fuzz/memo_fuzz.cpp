// memo_fuzz.cpp: the memo file formats (dBase III and IV .DBT, .FPT) over arbitrary images.
//
// Each input is a memo file image, written as T.MEM into a directory private to this
// process and opened in the format the first byte picks. Its header is checked, and every
// block up to 64 and the one the header calls next free is read, measured and checked. Then
// one memo is appended, which must read back as written and be taken back to the image byte
// for byte; and the memos that read are compacted into a new file, which must open, pass
// its header check and give each of them back. A Fault is the expected answer to a damaged
// image; anything else (a crash, a sanitizer report, a hang, memory without bound, a memo
// read back otherwise than written) is a finding.
//
// Input layout:
// | Offset | Size | Meaning                                                           |
// |--------|------|-------------------------------------------------------------------|
// | 0      | 1    | options: bits 0-1 the format (0 dBase III, 1 dBase IV, 2 and 3     |
// |        |      | .FPT); the whole byte also picks the length of the memo appended  |
// | 1      | rest | the memo file image                                               |

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fault.h"
#include "fuzz_files.h"
#include "memo_file.h"
#include "os_clock.h"
#include "table_file.h"

namespace {

struct Paths {
  const qv::test::TempDir& dir = qv::test::fuzz_dir("qv-memo-fuzz");
  std::string memo = dir.file("T.MEM"), packed = dir.file("P.MEM");
};

const Paths& paths() {
  static const Paths p;
  return p;
}

void write_file(const std::string& path, std::string_view bytes) {
  qv::test::write_fuzz_file(path, bytes);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

qv::MemoFormat format_of(std::uint8_t options) {
  switch (options & 3) {
    case 0: return qv::MemoFormat::Dbt3;
    case 1: return qv::MemoFormat::Dbt4;
    default: return qv::MemoFormat::Fpt;
  }
}

struct Readable {
  std::uint32_t block;
  std::string text;
};

// Every block of interest read, measured and checked; those that read, with their text.
std::vector<Readable> read_blocks(const qv::MemoFile& memo, std::uint32_t next_free) {
  std::vector<Readable> out;
  std::vector<std::uint32_t> blocks;
  for (std::uint32_t b = 0; b <= 64; ++b) blocks.push_back(b);
  blocks.push_back(next_free);
  for (const std::uint32_t b : blocks) {
    std::uint64_t end = 0;
    (void)memo.check_memo(b, end);
    try {
      std::string text = memo.read(b);
      if (memo.text_length(b) != text.size()) std::abort();
      if (memo.has_text(b) != !text.empty()) std::abort();
      out.push_back({b, std::move(text)});
    } catch (const qv::Fault&) {}
  }
  return out;
}

void append_and_take_back(qv::MemoFile& memo, const std::string& image, std::uint8_t options) {
  const std::string text(1 + options * 7u, static_cast<char>('a' + options % 26));
  const qv::MemoFile::Extent before = memo.extent();
  std::uint32_t block = 0;
  try {
    block = memo.append(text, true, qv::system_clock());
  } catch (const qv::Fault&) { return; }  // a memo file full
  if (memo.read(block) != text) std::abort();
  if (!memo.take_back(before, memo.block_count(text.size()), true, qv::system_clock()))
    std::abort();
  if (read_file(paths().memo) != image) std::abort();
}

void compact(const qv::MemoFile& memo, qv::MemoFormat format, const std::vector<Readable>& memos) {
  std::vector<std::uint32_t> moved;
  {
    qv::TableFile out = qv::TableFile::open_existing(paths().packed, true);
    auto compaction = memo.compact_into(out);
    for (const Readable& r : memos) moved.push_back(compaction->put(r.text));
    compaction->finish();
  }
  auto packed = qv::new_memo_file(format);
  packed->open(paths().packed, false);
  if (!packed->check_header().empty()) std::abort();
  for (std::size_t i = 0; i < memos.size(); ++i)
    if (packed->read(moved[i]) != memos[i].text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Paths& p = paths();
  const std::uint8_t options = data[0];
  const std::string image(reinterpret_cast<const char*>(data) + 1, size - 1);
  write_file(p.memo, image);
  write_file(p.packed, "");
  const qv::MemoFormat format = format_of(options);
  auto memo = qv::new_memo_file(format);
  try {
    memo->open(p.memo, true);
  } catch (const qv::Fault&) { return 0; }
  (void)memo->check_header();
  std::vector<Readable> memos;
  try {
    memos = read_blocks(*memo, memo->extent().next_free);
  } catch (const qv::Fault&) { return 0; }  // a next free block past what a file can hold
  append_and_take_back(*memo, image, options);
  compact(*memo, format, memos);
  return 0;
}
