// The memo formats with a block size of their own: the .FPT of FoxPro tables and the .DBT of
// dBase IV. Files built byte by byte as other writers leave them are read in each block
// size; what the engine writes is laid out as the format says; damaged headers and memos
// are faults naming the file; a failed append and take_back leave the file as it was;
// compaction keeps the block size; and tables of those version bytes read, write, pack and
// check their memos in their own format.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "append_batch.h"
#include "dbf_field.h"
#include "dbf_table.h"
#include "fault.h"
#include "memo_file.h"
#include "new_file.h"
#include "ofd_lock.h"
#include "os_clock.h"
#include "os_fault_hook.h"
#include "table_check.h"
#include "table_files.h"
#include "table_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

using qv::test::TempDir;
using ::testing::HasSubstr;

// Most significant byte first: be32(260) gives 00 00 01 04. Each cast keeps the low eight bits of
// the shifted value, so no masking is needed.
std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}
// The same four bytes in reverse order: le32(260) gives 04 01 00 00. Built with shifts, so the
// result does not depend on the byte order of the machine running the test.
std::string le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

// A memo file as another writer leaves it: the header in the first 512 bytes (padded to a
// whole block), each memo from the next free block, zero padding between memos, and the
// file ending right after the last memo's bytes.
struct Built {
  std::string bytes;
  // The first block of each text, in the order the texts were given, so blocks[i] is where
  // texts[i] is read back.
  std::vector<std::uint32_t> blocks;
  // The block after the last memo, the same number the header in `bytes` states. The next append
  // is expected to return it.
  std::uint32_t next_free = 0;
};

// `block` is the size the memos are really laid out in; `stated_block` is only written into the
// header. They differ for a dBase IV header that states 0 while its memos sit in 512-byte blocks.
Built build_memo_file(MemoFormat format, std::uint32_t block, std::uint16_t stated_block,
                      const std::vector<std::string>& texts) {
  Built b;
  // Rounded up, so the header has its blocks to itself: 512 bytes take 16 blocks of 32, but a
  // single block of 1024.
  b.next_free = (512 + block - 1) / block;
  b.bytes.assign(std::size_t{b.next_free} * block, '\0');
  for (const std::string& text : texts) {
    // The two lengths count differently: for "hello" FPT states 5, the text alone, while dBase IV
    // states 13, its 8-byte header included. The mark needs its explicit size of 4, since its last
    // byte is a NUL that would end a plain C string.
    const std::string memo = format == MemoFormat::Fpt
                                 ? be32(1) + be32(static_cast<std::uint32_t>(text.size())) + text
                                 : std::string("\xFF\xFF\x08\x00", 4) +
                                       le32(static_cast<std::uint32_t>(text.size() + 8)) + text;
    // Padding is added before a memo and not after it, so it fills the gap the previous memo left
    // and the last memo stays unpadded.
    b.bytes.resize(std::size_t{b.next_free} * block, '\0');
    b.blocks.push_back(b.next_free);
    b.bytes += memo;
    // Rounded up over header and text: 200 characters make 208 bytes, 7 blocks of 32. An empty
    // text still has its 8-byte header, so it takes a block too.
    b.next_free += static_cast<std::uint32_t>((memo.size() + block - 1) / block);
  }
  // The header is filled in last because the next free block is known only now. FPT holds it
  // big-endian at 0 and the block size big-endian at 6; dBase IV holds both little-endian, the
  // block size at 20.
  if (format == MemoFormat::Fpt) {
    b.bytes.replace(0, 4, be32(b.next_free));
    b.bytes[6] = static_cast<char>(stated_block >> 8);
    b.bytes[7] = static_cast<char>(stated_block & 0xFF);
  } else {
    b.bytes.replace(0, 4, le32(b.next_free));
    b.bytes[20] = static_cast<char>(stated_block & 0xFF);
    b.bytes[21] = static_cast<char>(stated_block >> 8);
  }
  return b;
}

// Opens for writing. A Fault from a damaged header passes through to the caller, which the damage
// test relies on.
std::unique_ptr<MemoFile> open_memo(MemoFormat format, const std::string& path) {
  auto m = new_memo_file(format);
  m->open(path, true);
  return m;
}

// A short text, one that spans several small blocks, one holding 0x1A and a line break, and an
// empty one. The 0x1A would end a Dbt3 memo, but here the stated length decides. That literal is
// split because "\x1Ab" would read as one longer hex escape, and its size of 6 is given
// explicitly.
const std::vector<std::string> kTexts = {"hello", std::string(200, 'x'),
                                         std::string("a\x1A"
                                                     "b\r\nc",
                                                     6),
                                         ""};

struct Layout {
  MemoFormat format;
  std::uint32_t block;  // as read
  std::uint16_t stated;  // as the header holds it
};
// Other tests pick entries by position: [1] is FPT with 32-byte blocks and [5] is dBase IV with
// 1024-byte blocks. Inserting or reordering entries changes what those tests cover.
const Layout kLayouts[] = {
    {MemoFormat::Fpt, 64, 64},     {MemoFormat::Fpt, 32, 32},    {MemoFormat::Fpt, 1, 1},
    {MemoFormat::Fpt, 1024, 1024}, {MemoFormat::Dbt4, 512, 512}, {MemoFormat::Dbt4, 1024, 1024},
    {MemoFormat::Dbt4, 512, 0},  // a dBase IV header without a block size: 512
};

std::string describe(const Layout& l) {
  return std::string(memo_extension(l.format)) + " of " + std::to_string(l.block) + "-byte blocks";
}

TEST(MemoFormats, FilesOfOtherWritersReadInTheirBlockSizeAndTakeNewMemosAtTheEnd) {
  for (const Layout& l : kLayouts) {
    TempDir dir;
    const std::string path = dir.file("T.MEM");
    const Built b = build_memo_file(l.format, l.block, l.stated, kTexts);
    tt::write_all(path, b.bytes);
    auto m = open_memo(l.format, path);
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
      EXPECT_EQ(m->read(b.blocks[i]), kTexts[i]) << describe(l) << ", memo " << i;
      EXPECT_EQ(m->text_length(b.blocks[i]), kTexts[i].size()) << describe(l);
      EXPECT_EQ(m->has_text(b.blocks[i]), !kTexts[i].empty()) << describe(l);
    }
    // The last memo ends short of a whole block: the new one goes after that block.
    VirtualOsClock clock;
    // With its 8-byte header this memo needs block + 11 bytes, so it spills past one block in each
    // layout: 43 bytes take 2 blocks of 32, and 12 bytes take 12 blocks of 1.
    const std::string added(l.block + 3, 'n');
    EXPECT_EQ(m->append(added, true, clock), b.next_free) << describe(l);
    EXPECT_EQ(m->block_count(added.size()), (added.size() + 8 + l.block - 1) / l.block);
    EXPECT_EQ(m->read(b.next_free), added) << describe(l);
    // Read again after the append, to show that the new memo and the rewritten header left the
    // older memos alone.
    for (std::size_t i = 0; i < kTexts.size(); ++i) EXPECT_EQ(m->read(b.blocks[i]), kTexts[i]);
    // The built file may end in the middle of a block; append has to fill that gap and pad its own
    // memo as well.
    EXPECT_EQ(tt::read_all(path).size() % l.block, 0u) << describe(l) << ": whole blocks";
    EXPECT_EQ(m->check_header(), "") << describe(l);
  }
}

TEST(MemoFormats, NewFilesAndMemosAreLaidOutAsTheFormatSays) {
  TempDir dir;
  VirtualOsClock clock;
  {
    auto m = new_memo_file(MemoFormat::Fpt);
    m->create(dir.file("T.FPT"), "");
    std::string header(512, '\0');
    header.replace(0, 4, be32(8));  // 64-byte blocks: the header takes blocks 0 to 7
    // The low byte of the 16-bit big-endian size at 6; the high byte stays 0.
    header[7] = 64;
    EXPECT_EQ(tt::read_all(dir.file("T.FPT")), header);
    EXPECT_EQ(m->append("hello", false, clock), 8u);
    std::string memo = be32(1) + be32(5) + "hello";
    // 8 bytes of header and 5 of text, then 51 zeros up to the end of the block. The whole file is
    // compared, so stray bytes in the padding would fail the test.
    memo.resize(64, '\0');
    header.replace(0, 4, be32(9));
    EXPECT_EQ(tt::read_all(dir.file("T.FPT")), header + memo);
  }
  {
    auto m = new_memo_file(MemoFormat::Dbt4);
    m->create(dir.file("T.DBT"), "");
    std::string header(512, '\0');
    header.replace(0, 4, le32(1));
    // The high byte of the size: 2 * 256 = 512, with the low byte at 20 left 0.
    header[21] = 2;  // 512, little-endian at 20
    EXPECT_EQ(tt::read_all(dir.file("T.DBT")), header);
    EXPECT_EQ(m->append("hi", false, clock), 1u);
    // The length is 10 for two characters, since it includes the memo's own 8 bytes.
    std::string memo = std::string("\xFF\xFF\x08\x00", 4) + le32(10) + "hi";
    memo.resize(512, '\0');
    header.replace(0, 4, le32(2));
    EXPECT_EQ(tt::read_all(dir.file("T.DBT")), header + memo);
  }
}

TEST(MemoFormats, DamagedHeadersAndMemosAreFaultsNamingTheFile) {
  // The damage below is placed by these layouts: the FPT memos start at blocks 8 and 9 and the
  // file is 589 bytes long; the dBase IV memos start at blocks 1 and 2 and the file is 1037 bytes
  // long.
  const Built fpt = build_memo_file(MemoFormat::Fpt, 64, 64, {"hello", "world"});
  const Built dbt = build_memo_file(MemoFormat::Dbt4, 512, 512, {"hello", "world"});
  std::string no_block_size = fpt.bytes;
  no_block_size[7] = 0;
  std::string long_fpt = fpt.bytes;
  // Offset 4 within the memo is its length. The memo would now end at 576 + 8 + 100 = 684, beyond
  // the 589 bytes there are.
  long_fpt.replace(64 * 9 + 4, 4, be32(100));  // the last memo says 100 bytes
  std::string long_dbt = dbt.bytes;
  long_dbt.replace(512 * 2 + 4, 4, le32(100));
  std::string short_dbt = dbt.bytes;
  short_dbt.replace(512 + 4, 4, le32(4));  // shorter than its own header
  std::string unmarked_dbt = dbt.bytes;
  // Replaces the first byte of block 1's mark, so the block looks like the middle of some text.
  unmarked_dbt[512] = 'h';
  struct Case {
    const char* what;
    MemoFormat format;
    std::string bytes;
    std::uint32_t block;  // 0: the open itself fails
    const char* fault;
  };
  // Two cases break the header and must fail in open; the others open normally and fail when the
  // given block is read. In 64-byte blocks, block 3 starts at byte 192, inside the 512-byte
  // header, and block 40 at 2560, past the end.
  const Case cases[] = {
      {"block size 0", MemoFormat::Fpt, no_block_size, 0, "block size of 0"},
      {"shorter than the header", MemoFormat::Fpt, std::string(5, '\0'), 0, "shorter than"},
      {"a memo past the end", MemoFormat::Fpt, long_fpt, 9, "past the end of the file"},
      {"a block in the header", MemoFormat::Fpt, fpt.bytes, 3, "block 3 lies in the header"},
      {"a block past the end", MemoFormat::Fpt, fpt.bytes, 40, "block 40 is past the end"},
      {"a memo past the end", MemoFormat::Dbt4, long_dbt, 2, "past the end of the file"},
      {"a length below 8", MemoFormat::Dbt4, short_dbt, 1, "a length of 4"},
      {"no memo mark", MemoFormat::Dbt4, unmarked_dbt, 1, "does not begin a memo"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.file("T.MEM");
    tt::write_all(path, c.bytes);
    // The open is inside the try because a bad header already throws there. ADD_FAILURE is reached
    // only when neither the open nor the read threw.
    try {
      auto m = open_memo(c.format, path);
      if (c.block != 0) (void)m->read(c.block);
      ADD_FAILURE() << c.what << ": no fault";
    } catch (const Fault& f) {
      EXPECT_EQ(f.kind(), FaultKind::Damaged) << c.what;
      EXPECT_THAT(f.message(), HasSubstr(path + ": damaged memo file")) << c.what;
      EXPECT_THAT(f.message(), HasSubstr(c.fault)) << c.what;
    }
  }
}

// Each write of an append failing, with nothing or part of its bytes through: the file as
// it was, every memo still read.
TEST(MemoFormats, AFailedAppendLeavesTheFileAsItWas) {
  for (const Layout& l : {kLayouts[1], kLayouts[5]}) {
    TempDir dir;
    const std::string path = dir.file("T.MEM");
    const Built b = build_memo_file(l.format, l.block, l.stated, kTexts);
    VirtualOsClock clock;
    // k picks which write fails. The throw is expected for k = 1 too, so an append that made a
    // single write would fail this test.
    for (int k = 0; k < 2; ++k) {
      // The bytes let through before the error: none, one, just past the 8-byte memo header, and
      // more than the 3008 bytes of header and text.
      for (const std::size_t through : {0, 1, 9, 100000}) {
        // Written afresh for each case, so that a file left wrong by one failure cannot affect the
        // next.
        tt::write_all(path, b.bytes);
        auto m = open_memo(l.format, path);
        int n = 0;
        // The && counts writes alone, since n++ runs only for OsOp::Write. Just one write fails;
        // later ones, such as those that may restore the file, go through.
        set_os_fault_hook([&](OsOp op, const std::string&) {
          return op == OsOp::Write && n++ == k ? OsFault::short_write(through, ENOSPC) : OsFault();
        });
        EXPECT_THROW(m->append(std::string(3000, 'z'), true, clock), Fault);
        // Removed before the file is read back, and before n goes out of scope, because the hook
        // holds references to the loop's variables.
        set_os_fault_hook(nullptr);
        EXPECT_EQ(tt::read_all(path), b.bytes)
            << describe(l) << ", write " << k << ", " << through << " bytes through";
      }
    }
  }
}

TEST(MemoFormats, TakeBackCutsOnlyTheCallersOwnMemos) {
  for (const Layout& l : {kLayouts[1], kLayouts[5]}) {
    TempDir dir;
    const std::string path = dir.file("T.MEM");
    const Built b = build_memo_file(l.format, l.block, l.stated, kTexts);
    tt::write_all(path, b.bytes);
    VirtualOsClock clock;
    auto m = open_memo(l.format, path);
    const MemoFile::Extent before = m->extent();
    std::uint32_t blocks = 0;
    for (const std::string_view text : {"one", "two and more"}) {
      m->append(text, true, clock);
      // take_back compares against the number of blocks the caller took, so the sum must follow
      // each append.
      blocks += m->block_count(text.size());
    }
    EXPECT_TRUE(m->take_back(before, blocks, true, clock)) << describe(l);
    // The built file ends short of a whole block, so this also shows that the old length comes
    // back exactly and is not rounded up to a block.
    EXPECT_EQ(tt::read_all(path), b.bytes) << describe(l);

    m->append("mine", true, clock);
    // A second object on the same path plays the other station. Its memo lands after "mine", so
    // two blocks now lie past `before`.
    const std::uint32_t other = open_memo(l.format, path)->append("another's", true, clock);
    // "mine" accounts for one block of the two, so the cut is refused; cutting would destroy the
    // other station's text.
    EXPECT_FALSE(m->take_back(before, m->block_count(4), true, clock)) << describe(l);
    EXPECT_EQ(m->read(other), "another's") << describe(l);
  }
}

TEST(MemoFormats, CompactionKeepsTheBlockSizeAndEveryMemo) {
  for (const Layout& l : {kLayouts[1], kLayouts[5]}) {
    TempDir dir;
    const Built b = build_memo_file(l.format, l.block, l.stated, kTexts);
    tt::write_all(dir.file("OLD.MEM"), b.bytes);
    auto old = open_memo(l.format, dir.file("OLD.MEM"));
    NewFile out(dir.file("NEW.MEM"), {});
    std::vector<std::uint32_t> moved;
    {
      auto compaction = old->compact_into(out.file());
      // Runs from the last text to the first; testing i before the decrement keeps the unsigned
      // index from wrapping. The order is reversed so that block numbers merely copied from the
      // old file would show, and moved[0] is the empty text.
      for (std::size_t i = kTexts.size(); i-- > 0;)
        moved.push_back(compaction->put(old->read(b.blocks[i])));
      compaction->finish();
    }
    // The compaction is finished and destroyed by now; the file must be put under its name before
    // it can be opened there.
    out.put_new();
    auto m = open_memo(l.format, dir.file("NEW.MEM"));
    EXPECT_EQ(moved.front(), (512 + l.block - 1) / l.block) << describe(l);
    for (std::size_t i = 0; i < kTexts.size(); ++i)
      EXPECT_EQ(m->read(moved[i]), kTexts[kTexts.size() - 1 - i]) << describe(l);
    const std::string bytes = tt::read_all(dir.file("NEW.MEM"));
    // The added term rounds the built file up to a whole block: 808 bytes in blocks of 32 become
    // 832. The outer remainder makes it 0 when nothing is missing.
    EXPECT_EQ(bytes.size(), b.bytes.size() + (l.block - b.bytes.size() % l.block) % l.block)
        << describe(l) << ": the same memos in the same blocks, the last one whole";
    // Equal headers mean the same next free block too: the order of the memos does not change how
    // many blocks they take.
    EXPECT_EQ(bytes.substr(0, 512), b.bytes.substr(0, 512)) << describe(l) << ": the header";
  }
}

TEST(MemoFormats, AVisualFoxProMemoFieldHoldsItsBlockAsALittleEndianInteger) {
  const struct {
    std::string bytes;
    std::uint32_t block;
  } cases[] = {{std::string("\x05\x00\x00\x00", 4), 5},
               {std::string("\x00\x01\x00\x00", 4), 256},
               {std::string("\xFF\xFF\xFF\xFF", 4), 0xFFFFFFFFu},
               {std::string(4, '\0'), 0},
               {"    ", 0}};
  // Four spaces count as no memo, although as a little-endian integer they would be a large block
  // number. FF FF FF FF must come back unsigned.
  for (const auto& c : cases) EXPECT_EQ(memo_block_of(c.bytes, "T.DBF"), c.block) << c.block;
  EXPECT_EQ(memo_field_bytes(260, 4), std::string("\x04\x01\x00\x00", 4));
  EXPECT_EQ(memo_field_bytes(0, 4), std::string(4, '\0'));
  // Without a width of 4 the number is written as decimal text, right-aligned in 10 characters.
  EXPECT_EQ(memo_field_bytes(260), "       260");
}

TEST(MemoFormats, TheMemoFileOfAFoxProTableIsItsFpt) {
  TempDir dir;
  // With no memo file there yet, the case of the extension follows the table's name.
  EXPECT_EQ(memo_path_for(dir.file("parts.dbf"), MemoFormat::Fpt), dir.file("parts.fpt"));
  EXPECT_EQ(memo_path_for(dir.file("PARTS.DBF"), MemoFormat::Fpt), dir.file("PARTS.FPT"));
  tt::write_all(dir.file("Parts.Fpt"), "");
  // An existing file is preferred even when its name differs in case from the table's.
  EXPECT_EQ(memo_path_for(dir.file("PARTS.DBF"), MemoFormat::Fpt), dir.file("Parts.Fpt"));
  EXPECT_EQ(memo_path_for(dir.file("PARTS.DBF"), MemoFormat::Dbt4), dir.file("PARTS.DBT"));
  EXPECT_EQ(memo_format_of(0xF5), MemoFormat::Fpt);
  EXPECT_EQ(memo_format_of(0x30), MemoFormat::Fpt);
  EXPECT_EQ(memo_format_of(0x8B), MemoFormat::Dbt4);
  EXPECT_EQ(memo_format_of(0x83), MemoFormat::Dbt3);
}

// A table of `version` with NAME C(12) and NOTES M, one record for each text, its memo file
// built as another writer leaves it, in the block size given.
struct DialectTable {
  // The table is first made and filled as an ordinary one, then turned into the wanted dialect by
  // patching its bytes: the memo file is replaced, the version byte set, and each NOTES field
  // pointed at its built memo. The inner scope closes the table before its files are touched.
  DialectTable(std::uint8_t version, MemoFormat format, std::uint32_t block,
               const std::vector<std::string>& texts)
      : memo(memo_path_for(path, format)),
        built(build_memo_file(format, block, static_cast<std::uint16_t>(block), texts)) {
    DbfTable::create(path, {{"NAME", 'C', 12, 0, 0}, {"NOTES", 'M', 10, 0, 0}});
    {
      auto t = DbfTable::open(path, OpenMode::Exclusive);
      for (std::size_t i = 0; i < texts.size(); ++i) {
        t->append_blank();
        t->replace(0, Value::character("row " + std::to_string(i + 1)));
      }
    }
    // The memo file made along with the table would otherwise stay beside a T.FPT; a later test
    // checks that none is there.
    std::filesystem::remove(dir.file("T.DBT"));
    tt::write_all(memo, built.bytes);
    std::string table = tt::read_all(path);
    table[0] = static_cast<char>(version);
    for (std::size_t i = 0; i < texts.size(); ++i)
      table.replace(kHeader + i * kRecord + kNotes, 10, memo_field_bytes(built.blocks[i]));
    tt::write_all(path, table);
  }
  // Overwrites bytes in place. The range must lie inside the file, or the file would grow or the
  // replace would throw.
  void patch_memo(std::uint64_t at, const std::string& bytes) const {
    std::string m = tt::read_all(memo);
    m.replace(at, bytes.size(), bytes);
    tt::write_all(memo, m);
  }
  // The header is 32 bytes, two 32-byte field descriptors and an end byte, 97 in all. A record is
  // the deletion flag, 12 and 10 bytes: 23, with NOTES at 1 + 12 = 13. Record 2's NOTES is thus at
  // 97 + 23 + 13 = 133.
  static constexpr std::size_t kHeader = 32 + 2 * 32 + 1, kRecord = 23, kNotes = 13;
  // The order of these members matters: `path` needs `dir`, and `memo` is worked out from `path`
  // in the constructor's initializer list.
  TempDir dir;
  std::string path = dir.file("T.DBF");
  std::string memo;
  Built built;
};

struct Dialect {
  std::uint8_t version;
  MemoFormat format;
  std::uint32_t block;
};
const Dialect kDialects[] = {{0xF5, MemoFormat::Fpt, 32}, {0x8B, MemoFormat::Dbt4, 1024}};

// The raw two bytes, not decoded: they are compared only with bytes of the same format.
std::string block_size_in(const std::string& memo_bytes, MemoFormat format) {
  return format == MemoFormat::Fpt ? memo_bytes.substr(6, 2) : memo_bytes.substr(20, 2);
}

TEST(MemoTables, FoxProAndDbaseFourTablesWriteAndPackTheirMemosInTheirOwnFormat) {
  for (const Dialect& d : kDialects) {
    const std::string name =
        std::string(memo_extension(d.format)) + " of table version " + std::to_string(d.version);
    DialectTable dt(d.version, d.format, d.block, kTexts);
    const std::string block_size = block_size_in(dt.built.bytes, d.format);
    // With the 8-byte header this takes 4 blocks in either dialect.
    const std::string changed(3 * d.block, 'c');
    {
      auto t = DbfTable::open(dt.path, OpenMode::Shared);
      ASSERT_TRUE(t) << name;
      EXPECT_EQ(t->memo_path(), dt.memo) << name;
      for (std::uint32_t r = 1; r <= kTexts.size(); ++r) {
        ASSERT_TRUE(t->load(r));
        EXPECT_EQ(t->field_value(1).text(), kTexts[r - 1]) << name << ", record " << r;
      }
      ASSERT_TRUE(t->load(2));
      ASSERT_TRUE(t->lock_record());
      t->replace(1, Value::memo(changed));
      // The changed memo went to the end of the file, and the field now points there instead of at
      // its old block.
      EXPECT_EQ(memo_block_of(t->field_bytes(1), dt.path), dt.built.next_free) << name;
      // Record 1 is marked deleted so that pack has both a record to drop and, from record 2's
      // change, an abandoned memo.
      ASSERT_TRUE(t->load(1));
      ASSERT_TRUE(t->lock_record());
      t->set_deleted(true);
    }
    EXPECT_EQ(check_table(dt.path), "") << name;
    EXPECT_EQ(file_exists(dt.dir.file("T.DBT")), d.format == MemoFormat::Dbt4) << name;
    const std::uint64_t before_pack = tt::read_all(dt.memo).size();
    {
      auto t = DbfTable::open(dt.path, OpenMode::Exclusive);
      t->pack();
    }
    const std::string packed = tt::read_all(dt.memo);
    EXPECT_EQ(static_cast<std::uint8_t>(tt::read_all(dt.path)[0]), d.version) << name;
    EXPECT_EQ(block_size_in(packed, d.format), block_size) << name;
    // For FPT the file goes from 30 blocks to 22: the 7 blocks of the old 200-character memo and
    // the 1 of the deleted record's are gone.
    EXPECT_LT(packed.size(), before_pack) << name << ": the replaced memo's blocks are gone";
    EXPECT_EQ(check_table(dt.path), "") << name;
    {
      auto t = DbfTable::open(dt.path, OpenMode::Exclusive);
      ASSERT_EQ(t->record_count(), kTexts.size() - 1) << name;
      for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
        ASSERT_TRUE(t->load(r));
        // Old record 2 is now record 1 and holds the changed text; each later record r was r + 1,
        // whose text is kTexts[r].
        EXPECT_EQ(t->field_value(1).text(), r == 1 ? changed : kTexts[r]) << name << ", " << r;
      }
      t->zap();
    }
    const std::string zapped = tt::read_all(dt.memo);
    // An empty memo file is its header padded to a whole block: 512 bytes for 32-byte blocks, 1024
    // for 1024-byte ones.
    EXPECT_EQ(zapped.size(), std::max<std::size_t>(512, d.block)) << name;
    EXPECT_EQ(block_size_in(zapped, d.format), block_size) << name;
  }
}

TEST(MemoTables, AFailedMemoWriteLeavesFieldAndMemoFileAsTheyWere) {
  for (const Dialect& d : kDialects) {
    DialectTable dt(d.version, d.format, d.block, kTexts);
    auto t = DbfTable::open(dt.path, OpenMode::Exclusive);
    ASSERT_TRUE(t->load(1));
    const std::string field(t->field_bytes(1));
    // Filtered by path, so writes to the table itself would succeed: the field has to stay
    // unchanged because the memo failed first.
    set_os_fault_hook([&](OsOp op, const std::string& p) {
      return op == OsOp::Write && p == dt.memo ? OsFault::short_write(40, ENOSPC) : OsFault();
    });
    EXPECT_THROW(t->replace(1, Value::memo(std::string(5000, 'f'))), Fault);
    set_os_fault_hook(nullptr);
    EXPECT_EQ(t->field_bytes(1), field);
    EXPECT_EQ(tt::read_all(dt.memo), dt.built.bytes);
    EXPECT_EQ(t->field_value(1).text(), kTexts[0]);
  }
}

// A batch of records with memos taken back whole: the table and the memo file byte for byte
// as they were, in the format's own header.
TEST(MemoTables, AWithdrawnBatchLeavesTableAndMemoFileAsTheyWere) {
  for (const Dialect& d : kDialects) {
    DialectTable dt(d.version, d.format, d.block, kTexts);
    const std::string table = tt::read_all(dt.path);
    {
      auto t = DbfTable::open(dt.path, OpenMode::Shared);
      AppendBatch batch(*t);
      ASSERT_TRUE(batch.locked());
      std::string r;
      // Texts of 100, 800 and 1500 characters, which take 4, 26 and 48 blocks of 32, so
      // withdrawing must add up memos of different sizes.
      for (int i = 0; i < 3; ++i) {
        batch.blank(r);
        batch.set(r, 1, Value::memo(std::string(100 + 700 * i, 'b')));
        batch.add(r);
      }
      EXPECT_TRUE(batch.withdraw()) << memo_extension(d.format);
    }
    EXPECT_EQ(tt::read_all(dt.path), table) << memo_extension(d.format);
    EXPECT_EQ(tt::read_all(dt.memo), dt.built.bytes) << memo_extension(d.format);
  }
}

TEST(MemoTables, CheckNamesWhatAnotherWriterWouldTripOn) {
  const Dialect fox = kDialects[0], dbase = kDialects[1];
  struct Case {
    const char* what;
    Dialect d;
    std::function<void(const DialectTable&)> damage;
    const char* problem;  // "" when sound
  };
  // In the FPT file the memos start at blocks 16, 17, 24 and 25, and 26 is free. Setting the next
  // free block to 24 would make a writer that trusts it overwrite the last two memos.
  const Case cases[] = {
      {"sound", fox, [](const DialectTable&) {}, ""},
      {"sound", dbase, [](const DialectTable&) {}, ""},
      {"a lagging next free block", fox,
       [](const DialectTable& t) { t.patch_memo(0, be32(t.built.blocks[2])); },
       "the next free block"},
      {"a next free block in the header", fox,
       [](const DialectTable& t) { t.patch_memo(0, be32(2)); }, "lies in the header"},
      {"a memo of type 7", fox,
       [](const DialectTable& t) { t.patch_memo(std::uint64_t{t.built.blocks[1]} * 32, be32(7)); },
       "type 7"},
      {"a memo past the end", fox,
       [](const DialectTable& t) {
         // The empty memo of record 4 now claims 1000 bytes, though the file ends right after its
         // header.
         t.patch_memo(std::uint64_t{t.built.blocks[3]} * 32 + 4, be32(1000));
       },
       "record 4: field NOTES points at memo block"},
      {"a memo in the header", fox,
       [](const DialectTable& t) {
         // Here the memo file stays sound and the table is damaged: record 1's field is pointed at
         // block 2, within the header's 16 blocks.
         std::string table = tt::read_all(t.path);
         table.replace(DialectTable::kHeader + DialectTable::kNotes, 10, memo_field_bytes(2));
         tt::write_all(t.path, table);
       },
       "record 1: field NOTES points at memo block 2, in the header of"},
      {"a block without its mark", dbase,
       [](const DialectTable& t) { t.patch_memo(std::uint64_t{t.built.blocks[0]} * 1024, "xx"); },
       "does not begin a memo"},
  };
  for (const Case& c : cases) {
    DialectTable dt(c.d.version, c.d.format, c.d.block, kTexts);
    c.damage(dt);
    const std::string problem = check_table(dt.path);
    // The sound cases need an exact comparison, because HasSubstr("") matches any text.
    if (*c.problem == '\0')
      EXPECT_EQ(problem, "") << c.what;
    else
      EXPECT_THAT(problem, HasSubstr(c.problem)) << c.what;
  }
}

// Writing such a table would leave its own index behind, or scramble what is encrypted.
// A production index of the table's own opens it read-only (a change would leave the index
// behind); an encrypted dBase IV table is not opened.
TEST(MemoTables, AProductionIndexOpensReadOnlyAnEncryptedTableNotAtAll) {
  const struct {
    Dialect d;
    std::size_t at;  // the header byte set to 1
    const char* reason;
    bool opens;
  } cases[] = {{kDialects[0], 28, "production index (.CDX)", true},
               {kDialects[1], 28, "production index (.MDX)", true},
               {kDialects[1], 15, "encrypted", false}};
  for (const auto& c : cases) {
    DialectTable dt(c.d.version, c.d.format, c.d.block, kTexts);
    std::string table = tt::read_all(dt.path);
    // Changed in the table file while no table is open, so the next open reads the byte from the
    // header.
    table[c.at] = 1;
    tt::write_all(dt.path, table);
    if (c.opens) {
      auto t = DbfTable::open(dt.path, OpenMode::Shared);
      ASSERT_NE(t, nullptr);
      EXPECT_FALSE(t->writable());
      EXPECT_THAT(t->read_only_reason(), HasSubstr(c.reason));
      ASSERT_TRUE(t->load(1));
      EXPECT_EQ(t->memo_text(1), kTexts[0]);
      EXPECT_EQ(check_table(dt.path), "");
      continue;
    }
    try {
      DbfTable::open(dt.path, OpenMode::Shared);
      ADD_FAILURE() << c.reason << ": opened";
    } catch (const Fault& f) { EXPECT_THAT(f.message(), HasSubstr(c.reason)); }
    // check_table returns the refusal as its problem text, where open throws it.
    EXPECT_THAT(check_table(dt.path), HasSubstr(c.reason));
  }
}

}  // namespace
}  // namespace qv
