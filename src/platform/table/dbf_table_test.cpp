// Tests of one table: the header and its variants, field values, changes, memo text and the
// damaged files that must be refused with a fault naming the file.
#include "dbf_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "dbf_field.h"
#include "dbt_memo.h"
#include "fault.h"
#include "ofd_lock.h"
#include "os_clock.h"
#include "table_check.h"
#include "table_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

using qv::test::TempDir;
using qv::tt::read_all;
using qv::tt::write_all;
using ::testing::HasSubstr;

// An exclusive open is refused while another open of the file lives, so each earlier handle must
// be gone before this is called again. A refusal comes back as nullptr, not as a Fault, and many
// tests dereference the result unchecked.
std::unique_ptr<DbfTable> open_x(const std::string& p) {
  return DbfTable::open(p, OpenMode::Exclusive);
}

// Builds records N1, N2 and so on, with QTY equal to the record number. The handle is local, so
// the table is closed on return and the caller may open it in either mode.
std::string make_plain(const TempDir& dir, int records) {
  const std::string p = dir.file("PLAIN.DBF");
  DbfTable::create(p, qv::tt::plain_fields());
  auto t = open_x(p);
  for (int i = 1; i <= records; ++i) {
    EXPECT_TRUE(t->append_blank());
    t->replace(0, Value::character("N" + std::to_string(i)));
    t->replace(1, Value::number(i));
  }
  return p;
}

TEST(DbfTable, CreateWritesStrictHeaderAndEndMark) {
  TempDir dir;
  const std::string p = dir.file("T.DBF");
  const std::string memo = DbfTable::create(p, qv::tt::sample_fields(), 0x01);
  EXPECT_EQ(memo, dir.file("T.DBT"));
  const std::string bytes = read_all(p);
  // The header is 32 fixed bytes, 32 for each of the five fields and one terminator: 193 bytes.
  // With no records yet, the 0x1A follows at once and the file is 194 bytes long.
  const int hl = 32 + 5 * 32 + 1;
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(hl + 1));
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x83);
  // Header lengths are stored low byte first. The casts to unsigned char keep a byte of 0x80 or
  // more, such as the low byte of 193, from being sign-extended into a negative number.
  auto u16 = [&](int at) {
    return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  EXPECT_EQ(u16(8), hl);
  EXPECT_EQ(u16(10), 1 + 12 + 8 + 8 + 1 + 10);
  EXPECT_EQ(bytes[29], 0x01);
  EXPECT_EQ(bytes[hl - 1], 0x0D);
  EXPECT_EQ(bytes[hl], 0x1A);
  const std::string dbt = read_all(memo);
  ASSERT_EQ(dbt.size(), 512u);
  // Block 0 of the memo file is its own header, so the first block free for text is 1.
  EXPECT_EQ(dbt[0], 1);
  EXPECT_EQ(dbt[16], 3);
}

TEST(DbfTable, AppendReplaceKeepsCountDateAndEndMark) {
  TempDir dir;
  const std::string p = make_plain(dir, 3);
  const std::string bytes = read_all(p);
  // A plain record is 1 deletion flag, 12 bytes of name and 5 of quantity, 18 in all. Three of
  // them make the file 97 + 54 + 1 = 152 bytes, and a leftover end mark between records would make
  // it longer.
  const std::size_t hl = 32 + 2 * 32 + 1, rl = 18;
  ASSERT_EQ(bytes.size(), hl + 3 * rl + 1);
  EXPECT_EQ(bytes.back(), 0x1A);
  EXPECT_EQ(bytes[4], 3);
  const Ymd today = Date::today().ymd();
  // The year is kept as an offset from 1900 in one byte. From 2028 on that offset passes 127,
  // which a signed char would show as negative, hence the cast.
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), today.year - 1900);
  EXPECT_EQ(bytes[2], today.month);
  EXPECT_EQ(bytes[3], today.day);
  // Record 3 starts at 97 + 36 = 133. Text is padded on the right and numbers on the left, so the
  // name ends in ten blanks and the 3 sits in the last byte.
  EXPECT_EQ(bytes.substr(hl + 2 * rl, rl), " N3              3");
}

TEST(DbfTable, ValuesRoundTripThroughEveryFieldType) {
  TempDir dir;
  const std::string p = dir.file("T.DBF");
  DbfTable::create(p, qv::tt::sample_fields());
  {
    // The inner scope closes the exclusive open. The checks below then read from a fresh open and
    // cannot pass on a buffer left over from the writes.
    auto t = open_x(p);
    ASSERT_TRUE(t->append_blank());
    t->replace(0, Value::character("caf\xE9 \x01"));  // bytes pass through as they are
    // The field is N(8,2), so the value is rounded to -1234.57, which fills its eight bytes
    // exactly. Digits lost in storing do not come back, which is why the read below expects the
    // rounded number.
    t->replace(1, Value::number(-1234.567));
    t->replace(2, Value::date(Date::from_ymd(2031, 2, 28)));
    t->replace(3, Value::logical(true));
    t->replace(4, Value::memo("line one\r\nline two"));
  }
  auto t = open_x(p);
  ASSERT_TRUE(t->load(1));
  EXPECT_EQ(t->field_value(0).text(), std::string("caf\xE9 \x01      ", 12));
  EXPECT_EQ(t->field_bytes(1), "-1234.57");
  EXPECT_DOUBLE_EQ(t->field_value(1).number(), -1234.57);
  EXPECT_EQ(t->field_value(1).width(), 8);
  EXPECT_EQ(t->field_value(1).decimals(), 2);
  EXPECT_EQ(t->field_value(2).date_value(), Date::from_ymd(2031, 2, 28));
  EXPECT_TRUE(t->field_value(3).logical_value());
  EXPECT_EQ(t->field_value(4).text(), "line one\r\nline two");
  EXPECT_TRUE(t->field_value(4).is_memo());
}

TEST(DbfTable, WrongValuesAreFaultsAndLeaveTheRecord) {
  TempDir dir;
  const std::string p = make_plain(dir, 1);
  auto t = open_x(p);
  ASSERT_TRUE(t->load(1));
  // record_bytes() is a view into the table's record buffer, which replace() alters, so the
  // comparison at the end needs a copy of its own.
  const std::string before(t->record_bytes());
  struct Case {
    int field;
    Value value;
    const char* message;
  };
  // QTY holds five characters and the sign takes one of them: 123456 needs six, and so does
  // -99999, while 99999 just fits. A character value is refused for a numeric field even when its
  // text is a number.
  const Case cases[] = {
      {1, Value::number(123456), "does not fit field QTY N(5,0)"},
      {1, Value::number(-99999), "does not fit"},
      {1, Value::character("12"), "type mismatch"},
      {0, Value::number(1), "type mismatch"},
      {0, Value::logical(true), "type mismatch"},
  };
  for (const Case& c : cases) {
    try {
      t->replace(c.field, c.value);
      ADD_FAILURE() << c.message;
    } catch (const Fault& f) {
      EXPECT_THAT(f.message(), HasSubstr(c.message));
      EXPECT_THAT(f.message(), HasSubstr("PLAIN.DBF"));
    }
  }
  t->replace(1, Value::number(99999));  // the widest that fits
  EXPECT_EQ(t->field_bytes(1), "99999");
  // The first handle is still open here, so this second exclusive open in the same process must
  // return nullptr.
  auto again = open_x(p);
  (void)again;  // refused: this process holds it exclusively
  EXPECT_EQ(again, nullptr);
  // A number too wide must not reach the file as a row of asterisks; the refused values above
  // leave no trace of that kind.
  EXPECT_EQ(read_all(p).find("*****"), std::string::npos);
  // The first 13 bytes are the deletion flag and the name. The quantity after them is left out
  // because the last replace changed it on purpose.
  EXPECT_EQ(before.substr(0, 13), std::string(t->record_bytes()).substr(0, 13));
}

TEST(DbfField, DecodeToleratesWhatOtherWritersStore) {
  const FieldInfo n{"N", 'N', 6, 2, 1}, d{"D", 'D', 8, 0, 1}, l{"L", 'L', 1, 0, 1};
  struct NumCase {
    const char* bytes;
    double value;
  };
  // Text that is no number reads as 0 instead of a Fault, blanks and asterisks included, and a
  // comma is taken as the decimal point. One odd field therefore does not stop a whole record from
  // being read.
  for (const NumCase& c : std::initializer_list<NumCase>{{"  1.50", 1.5},
                                                         {"      ", 0},
                                                         {"abc   ", 0},
                                                         {"-0.25 ", -0.25},
                                                         {"1,5   ", 1.5},
                                                         {"**.** ", 0}})
    EXPECT_DOUBLE_EQ(decode_field(n, c.bytes).number(), c.value) << c.bytes;
  // Blanks and a date with letters in it both give the empty date, not a Fault.
  EXPECT_TRUE(decode_field(d, "        ").date_value().empty());
  EXPECT_TRUE(decode_field(d, "2026XX01").date_value().empty());
  EXPECT_EQ(decode_field(d, "19991231").date_value(), Date::from_ymd(1999, 12, 31));
  for (char c : std::string("TtYy"))
    EXPECT_TRUE(decode_field(l, std::string(1, c)).logical_value()) << c;
  // A question mark or a blank stands for a logical value that was not filled in, and both read as
  // false.
  for (char c : std::string("FfNn? "))
    EXPECT_FALSE(decode_field(l, std::string(1, c)).logical_value()) << c;
}

TEST(DbfTable, DeleteAndRecallWriteTheFlag) {
  TempDir dir;
  const std::string p = make_plain(dir, 2);
  {
    auto t = open_x(p);
    t->load(2);
    t->set_deleted(true);
    EXPECT_TRUE(t->deleted());
    // Record 1 is deleted and recalled, record 2 stays deleted. The flags checked below thus show
    // both that recall writes a blank and that each write goes to the record that is current.
    t->load(1);
    t->set_deleted(true);
    t->set_deleted(false);
  }
  const std::string bytes = read_all(p);
  EXPECT_EQ(bytes[97], ' ');
  // The flag is the first byte of a record, so record 2 has its flag one record length, 18 bytes,
  // after the 97-byte header.
  EXPECT_EQ(bytes[97 + 18], '*');
}

// An appender killed between its record write and its header write leaves the count one
// behind: settle_count takes it up, under the append lock, and leaves alone what is no cut
// append (a right count, stale bytes past an end mark) and what an append under way holds.
TEST(DbfTable, SettleCountTakesInWhatACutAppendLeftWhole) {
  struct Case {
    const char* what;
    bool stale_end_mark;  // a 0x1A where the count says the records end
    bool append_locked;  // another open holds the append lock
    std::uint32_t header;  // the count written into the header
    std::uint32_t added, count_after;
  };
  const Case cases[] = {
      {"one record behind", false, false, 2, 1, 3},
      {"two records behind", false, false, 1, 2, 3},
      {"the count right", false, false, 3, 0, 3},
      {"stale bytes past an end mark", true, false, 2, 0, 2},
      {"an append under way", false, true, 2, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string p = make_plain(dir, 3);
    std::string bytes = read_all(p);
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((c.header >> (8 * i)) & 0xFF);
    if (c.stale_end_mark) bytes[97 + 2 * 18] = 0x1A;
    write_all(p, bytes);
    TableFile other = TableFile::open_existing(p, true);
    if (c.append_locked) {
      ASSERT_TRUE(try_lock(other.fd(), kLockBase, 1, LockKind::Exclusive, p));
    }
    auto t = DbfTable::open(p, OpenMode::Shared);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->settle_count(), c.added);
    t.reset();
    const std::string after = read_all(p);
    std::uint32_t count = 0;
    for (int i = 0; i < 4; ++i)
      count |= static_cast<std::uint32_t>(static_cast<unsigned char>(after[4 + i])) << (8 * i);
    EXPECT_EQ(count, c.count_after);
    if (c.added > 0) { EXPECT_EQ(check_table(p), ""); }
  }
}

// Variants of other writers: 0x0D 0x00 after the descriptors, no 0x1A, stale bytes after it.
TEST(DbfTable, ReadsHeaderVariantsOfOtherWriters) {
  TempDir dir;
  const std::string p = make_plain(dir, 2);
  const std::string good = read_all(p);
  const std::size_t hl = 97;
  // The extra NUL moves the records on by one byte, so the stated header length must become 98
  // too. Adding the NUL as a single char matters, since a string literal would end at it.
  std::string extra_nul = good.substr(0, hl) + '\0' + good.substr(hl);
  extra_nul[8] = static_cast<char>(hl + 1);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The stale tail makes the file 185 bytes long, room for four records of 18 bytes after the
  // header. The count must still be 2, so size alone cannot decide it; nor may a missing end mark
  // cost the last record.
  const Case cases[] = {
      {"0x0D 0x00", extra_nul},
      {"no 0x1A", good.substr(0, good.size() - 1)},
      {"stale tail", good + "STALE BYTES LEFT BY A WRITER THAT DOES NOT TRUNCATE"},
  };
  for (const Case& c : cases) {
    for (OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
      // Each mode starts from the same bytes, whatever an earlier round wrote on closing. The
      // handle of that round is already closed, as an exclusive open would otherwise be refused.
      write_all(p, c.bytes);
      auto t = DbfTable::open(p, mode);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->record_count(), 2u) << c.what;
      ASSERT_TRUE(t->load(2)) << c.what;
      EXPECT_EQ(t->field_value(0).text(), "N2          ") << c.what;
    }
  }
}

TEST(DbfTable, DamagedFilesAreFaultsNamingTheFile) {
  TempDir dir;
  const std::string p = make_plain(dir, 1);
  const std::string good = read_all(p);
  auto with = [&](std::size_t at, char c) {
    std::string b = good;
    b[at] = c;
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"version", with(0, 0x7F), "not a dBase III, dBase IV or FoxPro table (version byte 0x7F)"},
      {"type", with(32 + 11, '\x01'), "not one of C N D L M F"},
      {"record length", with(10, 40), "record length"},
      {"header length", with(9, 0x10), "past the end"},
      {"no terminator", with(96, ' '), "descriptors"},
      {"width", with(32 + 32 + 16, 0), "impossible width"},
      {"short", good.substr(0, 20), "shorter than a header"},
  };
  for (const Case& c : cases) {
    write_all(p, c.bytes);
    try {
      DbfTable::open(p, OpenMode::Shared);
      ADD_FAILURE() << c.what;
    } catch (const Fault& f) {
      EXPECT_THAT(f.message(), HasSubstr("PLAIN.DBF")) << c.what;
      EXPECT_THAT(f.message(), HasSubstr(c.message)) << c.what;
    }
  }
}

// Every prefix of a table with a memo opens and reads, or is a fault: never a crash.
TEST(DbfTable, TruncatedFilesNeverReadPastTheirEnd) {
  TempDir dir;
  const std::string p = dir.file("T.DBF");
  DbfTable::create(p, qv::tt::sample_fields());
  {
    auto t = open_x(p);
    for (int i = 0; i < 3; ++i) {
      t->append_blank();
      // A text of 700 bytes takes two blocks, so many of the cuts below fall inside a memo or
      // between its blocks.
      t->replace(4, Value::memo(std::string(700, static_cast<char>('a' + i))));
    }
  }
  const std::string dbf = read_all(p), dbt = read_all(dir.file("T.DBT"));
  // The memo file is 7 blocks, 3584 bytes, and the table 193 + 3 * 40 + 1 = 314 bytes. Steps of 97
  // and 11 give 37 times 29 pairs of cuts, which land in headers, descriptors, records and text
  // alike.
  for (std::size_t cut = 0; cut <= dbt.size(); cut += 97) {
    write_all(dir.file("T.DBT"), dbt.substr(0, cut));
    for (std::size_t dcut = 0; dcut <= dbf.size(); dcut += 11) {
      write_all(p, dbf.substr(0, dcut));
      // Both outcomes are accepted: a cut may still leave a readable table. A Fault must name one
      // of the files, and the common start "T.D" matches either.
      try {
        auto t = DbfTable::open(p, OpenMode::Shared);
        for (std::uint32_t n = 1; t->load(n); ++n)
          for (int f = 0; f < t->field_count(); ++f) t->field_value(f);
      } catch (const Fault& f) { EXPECT_THAT(f.message(), HasSubstr("T.D")); }
    }
  }
}

// Random bytes changed anywhere in a table and its memo file: every read either works or is
// a fault naming one of the two files (run under the sanitizers, a stray read shows too).
TEST(DbfTable, CorruptedBytesAreFaultsOrReadable) {
  TempDir dir;
  const std::string p = dir.file("T.DBF"), m = dir.file("T.DBT");
  DbfTable::create(p, qv::tt::sample_fields());
  {
    auto t = open_x(p);
    for (int i = 0; i < 4; ++i) {
      t->append_blank();
      t->replace(1, Value::number(i * 1.25));
      t->replace(4, Value::memo(std::string(300 * (i + 1), static_cast<char>('a' + i))));
    }
  }
  const std::string dbf = read_all(p), dbt = read_all(m);
  // The fixed seed gives the same damage on each run, so a failing round can be repeated.
  std::uint32_t seed = 12345;
  auto next = [&](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after a short cycle, so they are shifted out before
    // the remainder is taken.
    return (seed >> 8) % below;
  };
  int faults = 0, readable = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string a = dbf, b = dbt;
    // Each round changes one to four bytes, about one in three of them in the memo file. A quarter
    // of the positions are drawn from the first 34 bytes, where the headers lie, because evenly
    // spread damage would seldom hit them.
    for (int k = 1 + static_cast<int>(next(4)); k > 0; --k) {
      std::string& target = next(3) == 0 ? b : a;
      const std::size_t at =
          next(4) == 0 ? next(34) : next(static_cast<std::uint32_t>(target.size()));
      // A third of the new bytes come from 14 characters that mean something in these files:
      // digits, blank, asterisk, 0x0D and 0x1A. They can yield wrong but well-formed numbers and
      // marks, which random bytes rarely do.
      target[at] = static_cast<char>(next(3) == 0 ? "0123456789 *\x0D\x1A"[next(14)] : next(256));
    }
    write_all(p, a);
    write_all(m, b);
    try {
      auto t = DbfTable::open(p, OpenMode::Shared);
      // The limit of 100 bounds the work of a round whatever the damaged header claims.
      for (std::uint32_t n = 1; t->load(n) && n < 100; ++n)
        for (int f = 0; f < t->field_count(); ++f) t->field_value(f);
      ++readable;
    } catch (const Fault& f) {
      EXPECT_THAT(f.message(), ::testing::AnyOf(HasSubstr("T.DBF"), HasSubstr("T.DBT")));
      ++faults;
    }
  }
  // Both counts must be above zero; otherwise the damage would be too weak or too strong for the
  // loop to test anything.
  EXPECT_GT(faults, 0);
  EXPECT_GT(readable, 0);
}

TEST(DbtMemo, ChangedMemoGoesToNewBlocksAndNextFreeMovesOn) {
  TempDir dir;
  const std::string p = dir.file("T.DBF");
  DbfTable::create(p, qv::tt::sample_fields());
  auto t = open_x(p);
  t->append_blank();
  t->replace(4, Value::memo(std::string(600, 'x')));  // two blocks: 1 and 2
  EXPECT_EQ(memo_block_of(t->field_bytes(4), p), 1u);
  t->replace(4, Value::memo("short"));
  // The 600 bytes took blocks 1 and 2, so the new text goes to block 3, although it would have
  // fitted into the old place. The pointer is right-aligned text, ten characters wide.
  EXPECT_EQ(t->field_bytes(4), "         3");
  std::string dbt = read_all(dir.file("T.DBT"));
  // The file is always whole blocks: the header, two of the first text and one of the second, 2048
  // bytes. The next free number is therefore 4.
  ASSERT_EQ(dbt.size(), 4u * 512);
  EXPECT_EQ(dbt[0], 4);
  EXPECT_EQ(dbt.substr(3 * 512, 7), "short\x1A\x1A");
  EXPECT_EQ(dbt.substr(512, 3), "xxx");  // the old text stays for readers holding block 1
  // An empty memo is stored as a blank pointer, which reads back as empty text.
  t->replace(4, Value::memo(""));
  EXPECT_EQ(t->field_bytes(4), std::string(10, ' '));
  EXPECT_EQ(t->field_value(4).text(), "");
}

// Another station keeping the memo file's allocation lock: the memo write waits two seconds
// (on the table's clock) and then faults, with the record as it was; once the lock is free,
// the write goes through.
TEST(DbtMemo, AnAllocationLockHeldElsewhereIsWaitedForThenBusy) {
  TempDir dir;
  const std::string p = dir.file("T.DBF");
  DbfTable::create(p, qv::tt::sample_fields());
  // The temporary handle closes at the end of this statement, so its exclusive open does not stand
  // in the way of the shared one below.
  open_x(p)->append_blank();
  auto t = DbfTable::open(p, OpenMode::Shared);
  VirtualOsClock clock;
  t->set_clock(clock);
  ASSERT_TRUE(t->load(1));
  // Without the record lock, replace() on a shared table would stop with "lock required" before it
  // came to the memo file.
  ASSERT_TRUE(t->lock_record());
  TableFile other = TableFile::open_existing(dir.file("T.DBT"), true);
  // The lock is taken through a second open of the memo file. Open-file-description locks conflict
  // between two opens even in one process, so this handle can play the other station.
  ASSERT_TRUE(try_lock(other.fd(), 1000000000, 1, LockKind::Exclusive, other.name()));
  try {
    t->replace(4, Value::memo("text"));
    ADD_FAILURE() << "no fault";
  } catch (const Fault& f) { EXPECT_THAT(f.message(), HasSubstr("memo file busy")); }
  // The wait runs on the virtual clock, so the test sees the full 2000 ms without spending them.
  EXPECT_EQ(clock.slept_ms(), 2000);
  EXPECT_EQ(t->field_bytes(4), std::string(10, ' '));
  unlock(other.fd(), 1000000000, 1);
  t->replace(4, Value::memo("text"));
  EXPECT_EQ(t->field_value(4).text(), "text");
  // The total is unchanged: a free lock is taken at the first try, with no sleep.
  EXPECT_EQ(clock.slept_ms(), 2000);
}

TEST(DbtMemo, LaggingNextFreeNumberDoesNotOverwrite) {
  TempDir dir;
  const std::string p = dir.file("T.DBF");
  DbfTable::create(p, qv::tt::sample_fields());
  auto t = open_x(p);
  t->append_blank();
  t->replace(4, Value::memo("first"));
  std::string dbt = read_all(dir.file("T.DBT"));
  // The true next free block is 2. Believing the 1 would put "second" over "first", so the writer
  // must also look at the length of the file, which already holds blocks 0 and 1.
  dbt[0] = 1;  // a writer that did not move the number on
  write_all(dir.file("T.DBT"), dbt);
  t->append_blank();
  t->replace(4, Value::memo("second"));
  EXPECT_EQ(t->field_bytes(4), "         2");
  t->load(1);
  EXPECT_EQ(t->field_value(4).text(), "first");
}

// A next free number far past the end of the file is damage: believing it would put the
// memo terabytes out, in a file full of holes that then reads as zeros.
TEST(DbtMemo, NextFreeNumberFarPastTheEndIsNotBelieved) {
  struct Case {
    std::uint32_t stated;
    std::uint32_t block;
  };
  // The file holds 2 blocks when the number is altered. A stated 130 lies 128 blocks past that end
  // and is still followed; 131 is one too many, and the memo goes to block 2, right at the end.
  // That 12 is followed also shows the number is read from the file while the table stays open.
  const Case cases[] = {{12, 12}, {130, 130}, {131, 2}, {0x79790000u, 2}, {0xFFFFFFFFu, 2}};
  for (const Case& c : cases) {
    TempDir dir;
    const std::string p = dir.file("T.DBF"), m = dir.file("T.DBT");
    DbfTable::create(p, qv::tt::sample_fields());
    auto t = open_x(p);
    t->append_blank();
    t->replace(4, Value::memo("first"));  // block 1; the file holds 2 blocks
    std::string dbt = read_all(m);
    // The number is stored low byte first: 130 becomes 0x82 and three zero bytes.
    for (int i = 0; i < 4; ++i) dbt[i] = static_cast<char>((c.stated >> (8 * i)) & 0xFF);
    write_all(m, dbt);
    t->append_blank();
    t->replace(4, Value::memo("second"));
    EXPECT_EQ(memo_block_of(t->field_bytes(4), p), c.block) << c.stated;
    // The file ends with the block just written, so block 12 makes it 13 * 512 = 6656 bytes.
    // Blocks skipped on the way count as well.
    EXPECT_EQ(std::filesystem::file_size(m), (c.block + 1) * 512ull) << c.stated;
    EXPECT_EQ(t->field_value(4).text(), "second") << c.stated;
    t->load(1);
    EXPECT_EQ(t->field_value(4).text(), "first") << c.stated;
  }
}

// A C field wider than 255 (another writer keeps the high byte of its width in the decimals
// byte) survives a pack, which writes the header anew.
TEST(DbfTable, PackKeepsACharacterFieldWiderThan255) {
  TempDir dir;
  const std::string p = dir.file("WIDE.DBF");
  auto descriptor = [](const char* name, char type, int low, int high) {
    std::string d(32, '\0');
    std::memcpy(d.data(), name, std::strlen(name));
    d[11] = type;
    d[16] = static_cast<char>(low);
    d[17] = static_cast<char>(high);
    return d;
  };
  // A width of 300 is 1 * 256 + 44, so the descriptor holds 44 in the width byte and 1 in the
  // decimals byte. The record length 304 is split in the same way into 48 and 1.
  const int hl = 32 + 2 * 32 + 1, rl = 1 + 300 + 3;
  std::string bytes(32, '\0');
  bytes[0] = 0x03;
  bytes[4] = 3;
  bytes[8] = static_cast<char>(hl);
  bytes[10] = static_cast<char>(rl & 0xFF);
  bytes[11] = static_cast<char>(rl >> 8);
  bytes += descriptor("WIDE", 'C', 300 & 0xFF, 300 >> 8) + descriptor("QTY", 'N', 3, 0) + "\x0D";
  // Record b carries the deletion flag, so the pack drops it. The bar is the last of the 300
  // bytes; a width cut down to its low byte would lose it and misplace the quantity after it.
  for (char c : {'a', 'b', 'c'})
    bytes += std::string(1, c == 'b' ? '*' : ' ') + std::string(299, c) + "|" + "  7";
  write_all(p, bytes + "\x1A");
  // The pack runs on a temporary handle that closes with the statement, so the checks below read
  // the header from the file as the pack wrote it.
  open_x(p)->pack();
  auto t = open_x(p);
  ASSERT_EQ(t->fields()[0].width, 300);
  EXPECT_EQ(t->fields()[1].offset, 301);
  EXPECT_EQ(t->record_count(), 2u);
  // Record c was the third and moves up to 2 once b is gone.
  ASSERT_TRUE(t->load(2));
  EXPECT_EQ(t->field_value(0).text(), std::string(299, 'c') + "|");
  EXPECT_EQ(t->field_value(1).number(), 7);
  const std::string header = read_all(p).substr(32, 32);
  EXPECT_EQ(static_cast<unsigned char>(header[16]), 300 & 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(header[17]), 300 >> 8);
}

// Numeric fields as other writers store real numbers, N(24,15) and wider: read as numbers,
// written back in their own width, kept by a copy of the structure; a new table of ours
// still keeps to 19 places.
TEST(DbfTable, WideNumericFieldsOfOtherWritersReadAndWrite) {
  TempDir dir;
  const std::string p = dir.file("REAL.DBF");
  std::string bytes(32, '\0');
  bytes[0] = 0x03;
  bytes[4] = 2;
  bytes[8] = 32 + 2 * 32 + 1;
  bytes[10] = 1 + 24 + 40;
  auto descriptor = [](const char* name, int width, int decimals) {
    std::string d(32, '\0');
    std::memcpy(d.data(), name, std::strlen(name));
    d[11] = 'N';
    d[16] = static_cast<char>(width);
    d[17] = static_cast<char>(decimals);
    return d;
  };
  bytes += descriptor("AMOUNT", 24, 15) + descriptor("BIG", 40, 39) + "\x0D";
  // Both texts fill their fields exactly: seven blanks and 17 characters make 24, and "0." with 38
  // ones makes 40. The second has one decimal fewer than the 39 declared, so the point in the text
  // sets the value.
  const std::string amount = "       3.250000000000000", big = "0." + std::string(38, '1');
  bytes += " " + amount + big + " " + "-1234567.125000000000000" + std::string(40, ' ') + "\x1A";
  write_all(p, bytes);
  {
    auto t = open_x(p);
    ASSERT_EQ(t->fields()[0].width, 24);
    EXPECT_EQ(t->fields()[0].decimals, 15);
    ASSERT_TRUE(t->load(1));
    // 3.25 has an exact binary form, so equality is fair here. The row of ones below has none and
    // needs a tolerance.
    EXPECT_EQ(t->field_value(0).number(), 3.25);
    EXPECT_NEAR(t->field_value(1).number(), 0.111111111111111, 1e-15);
    ASSERT_TRUE(t->load(2));
    EXPECT_EQ(t->field_value(0).number(), -1234567.125);
    EXPECT_EQ(t->field_value(1).number(), 0);
    t->replace(0, Value::number(0.5));
    EXPECT_EQ(t->field_bytes(0), "       0.500000000000000");
  }
  // A copy of the structure keeps the fields as they are.
  const std::string copy = dir.file("COPY.DBF");
  // The temporary table lives until the whole call is done, so the reference from fields() stays
  // valid while create() uses it. FieldRules::AsRead lets widths through that the default rules
  // refuse.
  DbfTable::create(copy, open_x(p)->fields(), 0, FieldRules::AsRead);
  EXPECT_EQ(open_x(copy)->fields()[1].decimals, 39);
  // Decimals must stay below the width, and a new table keeps to the dBase III widths.
  bytes[32 + 32 + 17] = 40;
  // The second field now states 40 decimals in a width of 40, which leaves no room for the point,
  // so the open itself must fail.
  write_all(p, bytes);
  EXPECT_THROW(open_x(p), Fault);
  EXPECT_THROW(DbfTable::create(dir.file("NEW.DBF"), {{"X", 'N', 24, 15, 0}}), Fault);
}

// T.DBF of the sample fields with one blank record, and where its memo field's bytes lie.
std::string one_blank_record(const TempDir& dir) {
  const std::string p = dir.file("T.DBF");
  DbfTable::create(p, qv::tt::sample_fields());
  open_x(p)->append_blank();
  return p;
}
// The memo pointer of record 1 lies after the 193-byte header, the flag and the fields of 12, 8, 8
// and 1 bytes: offset 223.
constexpr std::size_t kMemoAt = 193 + 1 + 12 + 8 + 8 + 1;

TEST(DbtMemo, BlockPastTheEndIsAFault) {
  TempDir dir;
  const std::string p = one_blank_record(dir);
  std::string dbf = read_all(p);
  // No memo was ever written, so the .DBT is its header block alone and even block 1 lies past the
  // end. The third pointer starts like a number but has letters in it, and that is a Fault as
  // well.
  for (const char* bytes : {"        99", "         1", "      12ab"}) {
    std::memcpy(dbf.data() + kMemoAt, bytes, 10);
    write_all(p, dbf);
    auto t = open_x(p);
    // A bad pointer does not stop the record from loading; only reading the memo field faults, so
    // the other fields remain within reach.
    ASSERT_TRUE(t->load(1));
    EXPECT_THROW(t->field_value(4), Fault) << bytes;
  }
}

// A pointer of zeros is no memo, as the other programs read it: no text, nothing for check
// to find, a blank field after a pack.
TEST(DbtMemo, PointerOfZerosIsNoMemo) {
  TempDir dir;
  const std::string p = one_blank_record(dir);
  std::string dbf = read_all(p);
  for (const char* bytes : {"         0", "0000000000", "0         "}) {
    SCOPED_TRACE(bytes);
    std::memcpy(dbf.data() + kMemoAt, bytes, 10);
    // The whole table is written anew each round, which also undoes the blank pointer left by the
    // pack of the round before.
    write_all(p, dbf);
    EXPECT_EQ(check_table(p), "");
    auto t = open_x(p);
    ASSERT_TRUE(t->load(1));
    EXPECT_EQ(t->field_value(4), Value::memo(""));
    EXPECT_FALSE(t->memo_has_text(4));
    EXPECT_EQ(t->memo_length(4), 0u);
    t->pack();
    ASSERT_TRUE(t->load(1));
    EXPECT_EQ(t->field_bytes(4), std::string(10, ' '));
  }
}

// Memo text far past what a character value may hold is read whole, measured and tested
// for text without a copy; an empty memo stored in a block of its own has no text.
TEST(DbtMemo, MemosOfMegabytesReadWhole) {
  TempDir dir;
  const std::string p = dir.file("T.DBF");
  DbfTable::create(p, qv::tt::sample_fields());
  auto t = open_x(p);
  std::string big(3 << 20, 'x');
  // A line feed at each thousandth byte makes a piece of the text that was shifted or read twice
  // show up in the comparison, as a plain run of x would not.
  for (std::size_t i = 0; i < big.size(); i += 1000) big[i] = '\n';
  t->append_blank();
  t->replace(4, Value::memo(big));
  t->append_blank();
  t->replace(4, Value::memo("y"));
  ASSERT_TRUE(t->load(1));
  EXPECT_EQ(t->memo_text(4), big);
  EXPECT_EQ(t->memo_length(4), big.size());
  EXPECT_TRUE(t->memo_has_text(4));
  // Another writer's empty memo: a block that starts with its end mark.
  const std::uint32_t block = memo_block_of(t->field_bytes(4), p);
  t.reset();
  {
    TableFile dbt = TableFile::open_existing(dir.file("T.DBT"), true);
    // Only the first two bytes of the block change and the rest of the old text stays behind them.
    // A length taken from the file size or from later bytes would therefore be wrong.
    dbt.write_at(static_cast<std::uint64_t>(block) * kMemoBlock, std::string("\x1A\x1A"));
  }
  t = open_x(p);
  ASSERT_TRUE(t->load(1));
  EXPECT_FALSE(t->memo_has_text(4));
  EXPECT_EQ(t->memo_length(4), 0u);
  ASSERT_TRUE(t->load(2));
  EXPECT_TRUE(t->memo_has_text(4));
}

TEST(DbfTable, OpensTheFixtureOfAnotherWriter) {
  TempDir dir;
  // The table is opened on copies, so the fixture itself stays as it is. The .DBT must come along
  // because NOTES is read from it.
  for (const char* f : {"XBCUST.DBF", "XBCUST.DBT"})
    write_all(dir.file(f), read_all(std::string(QUORVEL_FIXTURE_DIR) + "/xbase/" + f));
  auto t = DbfTable::open(dir.file("XBCUST.DBF"), OpenMode::Shared);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->record_count(), 100u);
  ASSERT_EQ(t->field_count(), 7);
  const char* names[] = {"NAME", "CITY", "ZIP", "BALANCE", "SINCE", "ACTIVE", "NOTES"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t->fields()[i].name, names[i]);
  EXPECT_EQ(t->fields()[3].decimals, 2);
  ASSERT_TRUE(t->load(1));
  EXPECT_EQ(t->field_value(0).text(), "HEIDI WILSON        ");
  EXPECT_EQ(t->field_value(4).date_value(), Date::from_ymd(1998, 7, 9));
  int deleted = 0, memos = 0;
  // load() returns false after the last record, which ends the loop. Reading NOTES in each record
  // follows every memo pointer of the file, and a bad one would end the test with a Fault.
  for (std::uint32_t n = 1; t->load(n); ++n) {
    deleted += t->deleted();
    memos += !t->field_value(6).text().empty();
  }
  EXPECT_GT(deleted, 0);
  EXPECT_GT(memos, 0);
}

}  // namespace
}  // namespace qv
