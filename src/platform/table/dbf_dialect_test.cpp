// Tables of the other dialects: their headers read and written, the binary field types,
// the read-only openings and their reasons, and indexes over the new types.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "dbf_binary_field.h"
#include "dbf_field.h"
#include "dbf_table.h"
#include "fault.h"
#include "index_order.h"
#include "table_check.h"
#include "table_files.h"
#include "table_test_util.h"
#include "table_transfer.h"
#include "temp_dir.h"
#include "work_areas.h"

namespace qv {
namespace {

using test::TempDir;
using ::testing::HasSubstr;

// Exercises tables of the non-default dialects from creation through checking, indexing and
// copying. Most tests create a table in a temporary directory, change it through DbfTable or a
// work area, then compare the raw file bytes or run check_table over it. Tables of other writers
// are imitated by creating an ordinary one, closing it and patching single header bytes. The seven
// fields returned here are shared by many tests, which address them by position from 0 and rely on
// their widths for byte offsets.
std::vector<FieldInfo> vfp_fields() {
  // In the record, after the leading deletion mark, the fields start at 1, 9, 13, 21, 29, 37 and
  // 47, and the record is 55 bytes long. Changing a width or the order shifts the offsets and
  // field numbers written out in the tests.
  return {{"NAME", 'C', 8, 0, 0},  {"QTY", 'I', 4, 0, 0},   {"PRICE", 'Y', 8, 4, 0},
          {"STAMP", 'T', 8, 0, 0}, {"RATIO", 'B', 8, 2, 0}, {"AMT", 'F', 10, 2, 0},
          {"BORN", 'D', 8, 0, 0}};
}

std::unique_ptr<DbfTable> open_x(const std::string& p) {
  auto t = DbfTable::open(p, OpenMode::Exclusive);
  // EXPECT rather than ASSERT, because ASSERT needs a function returning void; a null table is
  // therefore still handed to the caller.
  EXPECT_NE(t, nullptr);
  return t;
}

// Reads four bytes, lowest first, without a bounds check: b must reach at least at + 4.
std::uint32_t u32_at(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 4; i-- > 0;) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

TEST(Dialect, AVisualFoxProTableIsWrittenInItsOwnLayout) {
  TempDir dir;
  const std::string p = dir.file("V.DBF");
  DbfTable::create(p, vfp_fields(), 0, FieldRules::New, {}, Dialect::VisualFoxPro);
  {
    // The inner block ends the table's life before the file is read back as raw bytes.
    auto t = open_x(p);
    ASSERT_TRUE(t->append_blank());
  }
  const std::string b = tt::read_all(p);
  EXPECT_EQ(static_cast<unsigned char>(b[0]), 0x30);
  // File header, seven descriptors of 32 bytes, the 0x0D and the backlink area: 32 + 224 + 1 + 263
  // = 520.
  const std::uint32_t header = 32 + 32 * 7 + 1 + 263;
  // 520 is stored as the bytes 08 02. Both are below 0x80, so a signed char does no harm in this
  // expression.
  EXPECT_EQ(b[8] | (b[9] << 8), static_cast<int>(header));
  EXPECT_EQ(b[32 * 8], '\x0D');
  EXPECT_EQ(b.substr(32 * 8 + 1, 263), std::string(263, '\0'));  // the backlink area
  // The second descriptor starts at 64 and holds the field's offset at its byte 12: one deletion
  // mark plus the 8 bytes of NAME make 9.
  EXPECT_EQ(u32_at(b, 32 + 32 + 12), 9u);  // QTY's place in the record, after NAME
  // A new record: blanks in the text fields, zeros in the binary ones.
  const std::string rec = b.substr(header, 1 + 8 + 4 + 8 + 8 + 8 + 10 + 8);
  EXPECT_EQ(rec.substr(0, 9), std::string(9, ' '));
  EXPECT_EQ(rec.substr(9, 28), std::string(28, '\0'));
  EXPECT_EQ(rec.substr(37), std::string(18, ' '));
  auto t = open_x(p);
  EXPECT_EQ(t->header().dialect, Dialect::VisualFoxPro);
  EXPECT_TRUE(t->writable());
  ASSERT_TRUE(t->load(1));
  EXPECT_EQ(t->field_value(1).number(), 0);
  EXPECT_EQ(t->field_value(3).text(), std::string(19, ' '));  // no date-time
  EXPECT_EQ(check_table(p), "");
}

// Each binary type's value written, read back and shown as dump shows it; bytes as stored.
TEST(Dialect, BinaryFieldsReadBackWhatWasWritten) {
  TempDir dir;
  const std::string p = dir.file("V.DBF");
  DbfTable::create(p, vfp_fields(), 0, FieldRules::New, {}, Dialect::VisualFoxPro);
  auto t = open_x(p);
  ASSERT_TRUE(t->append_blank());
  struct Case {
    int field;
    Value value;
    const char* text;  // stored_text
  };
  // All rows write to the same record in turn. The last row for field 3 stores an empty date-time,
  // and the check of its bytes after the loop depends on that order.
  const Case cases[] = {
      {1, Value::number(-2147483648.0), "-2147483648"},
      {1, Value::number(2147483647.0), "2147483647"},
      {2, Value::number(-12.34567), "-12.3457"},
      {2, Value::number(123456789.1234), "123456789.1234"},
      {3, Value::character("2024-02-29T23:59:58"), "2024-02-29T23:59:58"},
      {3, Value::character("1999-12-31 08:30"), "1999-12-31T08:30:00"},
      {3, Value::character("0001-01-01"), "0001-01-01T00:00:00"},
      {3, Value::date(Date::from_ymd(2020, 1, 2)), "2020-01-02T00:00:00"},
      {3, Value::character(""), "                   "},
      {4, Value::number(0.1), "0.1"},
      {4, Value::number(-2.25e10), "-22500000000"},
      {4, Value::number(1e300), "1e+300"},
      {5, Value::number(3.25), "      3.25"},
  };
  for (const Case& c : cases) {
    t->replace(c.field, c.value);
    EXPECT_EQ(t->stored_text(c.field), c.text) << c.text;
    if (c.value.is_number()) {
      // The fixed part of the tolerance, 5e-5, is half of the last decimal a Y field keeps:
      // -12.34567 is stored as -12.3457, about 3e-5 away. The relative part covers large numbers.
      EXPECT_NEAR(t->field_value(c.field).number(), c.value.number(),
                  std::abs(c.value.number()) * 1e-15 + 5e-5)
          << c.text;
    }
  }
  const std::string_view stamp = t->field_bytes(3);
  EXPECT_EQ(stamp, std::string(8, '\0'));  // the empty date-time: zeros, as others write it
  t->replace(3, Value::character("2024-05-06T07:08:09"));
  EXPECT_EQ(u32_at(std::string(t->field_bytes(3)), 0), 2460437u);  // the Julian day
  // 07:08:09 is 7 * 3600 + 8 * 60 + 9 = 25689 seconds, times 1000.
  EXPECT_EQ(u32_at(std::string(t->field_bytes(3)), 4), 25689000u);  // ms after midnight
}

TEST(Dialect, ValuesThatDoNotFitAreRefusedAndChangeNothing) {
  TempDir dir;
  const std::string p = dir.file("V.DBF");
  DbfTable::create(p, vfp_fields(), 0, FieldRules::New, {}, Dialect::VisualFoxPro);
  auto t = open_x(p);
  ASSERT_TRUE(t->append_blank());
  struct Case {
    int field;
    Value value;
    const char* message;
  };
  // The rows sit just past a limit or have the wrong kind of value: 2147483648 is one above the
  // largest I, 1e15 scaled by 10000 gives 1e19, beyond 64 bits, and hour 24 is one too many. A
  // wrong kind makes encode_binary_field return nullopt, which surfaces as the type mismatch; bad
  // date-time text throws its own message.
  const Case cases[] = {
      {1, Value::number(1.5), "1.5 does not fit field QTY I"},
      {1, Value::number(2147483648.0), "does not fit field QTY I"},
      {1, Value::character("1"), "type mismatch"},
      {2, Value::number(1e15), "does not fit field PRICE Y"},
      {3, Value::character("2024-02-30"), "is not a date-time"},
      {3, Value::character("2024-01-01 24:00"), "is not a date-time"},
      {3, Value::number(1), "type mismatch"},
      {4, Value::logical(true), "type mismatch"},
  };
  // An own copy of the record, so that the comparison after the loop is against the bytes as they
  // were and not a view of the current ones.
  const std::string before(t->record_bytes());
  for (const Case& c : cases) {
    try {
      t->replace(c.field, c.value);
      // Reached only when replace accepted the value, which is the failure here.
      ADD_FAILURE() << c.message;
    } catch (const Fault& f) { EXPECT_THAT(f.message(), HasSubstr(c.message)); }
  }
  EXPECT_EQ(t->record_bytes(), before);
}

// The header bytes of a table of another writer, patched in: the version byte, byte 28 and
// a field's type and flags.
struct Patch {
  // Counted from the start of the file. The descriptor of field n, from 0, begins at 32 + 32 * n.
  std::size_t at;
  char byte;
};

std::string patched(const std::string& path, std::initializer_list<Patch> patches) {
  // Rewrites the whole file, so the table must not be open meanwhile, and each offset must lie
  // inside the file since none is checked.
  std::string b = tt::read_all(path);
  for (const Patch& x : patches) b[x.at] = x.byte;
  tt::write_all(path, b);
  return path;
}

TEST(Dialect, WhatCannotBeWrittenBackOpensReadOnlyWithTheReason) {
  struct Case {
    const char* what;
    Dialect dialect;
    std::initializer_list<Patch> patches;
    const char* reason;
  };
  // Within a descriptor, the patches below use byte 11 for the type, 16 for the width and 18 for
  // the flags.
  const std::size_t qty = 32 + 32;  // the second descriptor
  const Case cases[] = {
      {"production index", Dialect::DBase3, {{28, 0x01}}, "production index (.CDX)"},
      {"dBase IV index", Dialect::DBase3, {{0, 0x04}, {28, 0x01}}, "production index (.MDX)"},
      {"null flags", Dialect::VisualFoxPro, {{qty + 18, 0x02}}, "field QTY has null flags"},
      {"autoincrement", Dialect::VisualFoxPro, {{qty + 18, 0x0C}}, "QTY is an autoincrement"},
      {"general field", Dialect::DBase3, {{qty + 11, 'G'}}, "type 'G'"},
      {"I outside VFP", Dialect::DBase3, {{qty + 11, 'I'}, {qty + 16, 4}, {10, 13}}, "type 'I'"},
      {"SQL table", Dialect::DBase3, {{0, 0x43}}, "SQL catalog"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string p = dir.file("R.DBF");
    const bool vfp = c.dialect == Dialect::VisualFoxPro;
    DbfTable::create(p,
                     {{"NAME", 'C', 8, 0, 0},
                      vfp ? FieldInfo{"QTY", 'I', 4, 0, 0} : FieldInfo{"QTY", 'N', 4, 0, 0}},
                     0, FieldRules::New, {}, c.dialect);
    {
      // The record has to go in before the patch, because afterwards the table refuses every
      // change.
      auto t = open_x(p);
      ASSERT_TRUE(t->append_blank());
      t->replace(0, Value::character("kept"));
    }
    patched(p, c.patches);
    // Taken after patching, so the final comparison shows that neither opening the table nor the
    // refused calls altered a byte.
    const std::string was = tt::read_all(p);
    for (OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
      auto t = DbfTable::open(p, mode);
      ASSERT_NE(t, nullptr) << c.what;
      EXPECT_FALSE(t->writable()) << c.what;
      EXPECT_THAT(t->read_only_reason(), HasSubstr(c.reason)) << c.what;
      ASSERT_TRUE(t->load(1));
      EXPECT_EQ(t->field_value(0).text(), "kept    ") << c.what;
      // Runs one change and demands a ReadOnly fault that carries the same reason as
      // read_only_reason. It takes any callable, so each kind of change goes through the same two
      // checks.
      const auto refused = [&](auto change) {
        try {
          change();
          ADD_FAILURE() << c.what;
        } catch (const Fault& f) {
          EXPECT_EQ(f.kind(), FaultKind::ReadOnly) << c.what;
          EXPECT_THAT(f.message(), HasSubstr(c.reason)) << c.what;
        }
      };
      refused([&] { t->replace(0, Value::character("x")); });
      refused([&] { t->set_deleted(true); });
      refused([&] { t->append_blank(); });
      // pack is tried only in the exclusive mode and lock_record only in the shared one; the other
      // three changes are tried in both.
      if (mode == OpenMode::Exclusive) refused([&] { t->pack(); });
      if (mode == OpenMode::Shared) refused([&] { t->lock_record(); });
    }
    EXPECT_EQ(tt::read_all(p), was) << c.what;
  }
}

// A Visual FoxPro table's memos go to its .FPT, each field holding its block as 4 bytes.
TEST(Dialect, AVisualFoxProTableKeepsItsMemosInItsFpt) {
  TempDir dir;
  const std::string p = dir.file("M.DBF");
  // create returns the path of the memo file it made, next to the table and with the same base
  // name.
  const std::string memo = DbfTable::create(p, {{"NAME", 'C', 4, 0, 0}, {"NOTE", 'M', 4, 0, 0}}, 0,
                                            FieldRules::New, {}, Dialect::VisualFoxPro);
  EXPECT_EQ(memo, dir.file("M.FPT"));
  {
    auto t = open_x(p);
    ASSERT_TRUE(t->append_blank());
    EXPECT_EQ(t->field_bytes(1), std::string(4, '\0'));  // no memo
    t->replace(1, Value::memo("a note"));
    // Block 0 means no memo, so a stored memo must have any other number.
    EXPECT_NE(u32_at(std::string(t->field_bytes(1)), 0), 0u);
  }
  const std::string b = tt::read_all(p);
  EXPECT_EQ(static_cast<unsigned char>(b[28]), 0x02);  // the table has a memo file
  auto t = open_x(p);
  ASSERT_TRUE(t->load(1));
  EXPECT_EQ(t->memo_text(1), "a note");
  EXPECT_EQ(check_table(p), "");
}

// A dBase IV table (0x04) with an F field, and a dBase III one with an F field as GIS
// programs write it: read, changed and packed in place, keeping their version bytes.
TEST(Dialect, FFieldsOfDBaseTablesReadChangeAndPack) {
  for (const char version : {'\x03', '\x04'}) {
    TempDir dir;
    const std::string p = dir.file("F.DBF");
    // Created with an N field and turned into F by the patch below; both are stored as
    // right-aligned text, so the records already written stay valid.
    DbfTable::create(p, {{"NAME", 'C', 6, 0, 0}, {"LENGTH", 'N', 12, 3, 0}});
    {
      auto t = open_x(p);
      for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(t->append_blank());
        // The values are 0.125, 1.125 and 2.125, exact both in binary and with three decimals, so
        // the equality test on record 2 needs no tolerance.
        t->replace(1, Value::number(i + 0.125));
      }
    }
    // Byte 0 is the version and 32 + 32 + 11 the type of the second field, LENGTH.
    patched(p, {{0, version}, {32 + 32 + 11, 'F'}});
    auto t = open_x(p);
    EXPECT_EQ(t->header().dialect, version == '\x04' ? Dialect::DBase4 : Dialect::DBase3);
    EXPECT_TRUE(t->writable());
    ASSERT_TRUE(t->load(2));
    EXPECT_EQ(t->field_value(1).number(), 1.125);
    EXPECT_EQ(t->stored_text(1), "       1.125");
    t->replace(1, Value::number(-7.5));
    EXPECT_EQ(t->field_bytes(1), "      -7.500");
    // Deletes record 1, so pack has to move the other two up and leave a count of 2.
    t->load(1);
    t->set_deleted(true);
    t->pack();
    EXPECT_EQ(t->record_count(), 2u);
    // Closed by hand because t is still in scope when the file is read below.
    t->close();
    const std::string b = tt::read_all(p);
    EXPECT_EQ(b[0], version);
    EXPECT_EQ(b[32 + 32 + 11], 'F');
    EXPECT_EQ(check_table(p), "");
  }
}

TEST(Dialect, TheBacklinkAreaIsChecked) {
  TempDir dir;
  const std::string p = dir.file("V.DBF");
  DbfTable::create(p, vfp_fields(), 0, FieldRules::New, {}, Dialect::VisualFoxPro);
  // The area begins right after the 0x0D, at 32 + 224 + 1 = 257.
  const std::size_t area = 32 + 32 * 7 + 1;
  patched(p, {{area, 'd'}, {area + 1, 'b'}});  // a path: sound
  EXPECT_EQ(check_table(p), "");
  // The path "db" ends at the NUL at offset 2, so a byte at offset 5 belongs to nothing.
  patched(p, {{area + 5, 'x'}});  // a byte after the NUL that ends the path
  EXPECT_THAT(check_table(p), HasSubstr("backlink area holds the byte 0x78 at offset 5"));
  // The table lives only for this statement and is gone before check_table looks at the file.
  open_x(p)->pack();  // writes the path alone: sound again
  EXPECT_EQ(check_table(p), "");
  EXPECT_EQ(tt::read_all(p).substr(area, 6), std::string("db\0\0\0\0", 6));
  // The area now starts with 'd' and a control byte. pack then drops the path altogether, not just
  // the bad byte, and fills all 263 bytes with NULs.
  patched(p, {{area + 1, '\x01'}});  // a path with a control byte is none
  open_x(p)->pack();
  EXPECT_EQ(check_table(p), "");
  EXPECT_EQ(tt::read_all(p).substr(area, 263), std::string(263, '\0'));
  std::string b = tt::read_all(p);  // a header without the area
  // Cutting the bytes out moves the records up, so the header length at bytes 8 and 9 is set to
  // match: 257, stored as 01 01. The only fault left to report is the absent area.
  b.erase(area, 263);
  b[8] = static_cast<char>(area & 0xFF);
  b[9] = static_cast<char>(area >> 8);
  tt::write_all(p, b);
  EXPECT_THAT(check_table(p), HasSubstr("no room for the 263-byte backlink area"));
}

// Keys over each new type build, seek and follow changes.
TEST(Dialect, IndexesOverTheNewTypesBuildSeekAndStayCurrent) {
  TempDir dir;
  const std::string p = dir.file("V.DBF");
  DbfTable::create(p, vfp_fields(), 0, FieldRules::New, {}, Dialect::VisualFoxPro);
  WorkAreas areas;
  ASSERT_TRUE(areas.use(p, OpenMode::Exclusive));
  WorkArea& a = areas.current();
  // The other keys except STAMP are derived from these, so they share one order: -5, 7, 12, 30 are
  // records 2, 4, 3, 1. The negative value checks that it sorts before the positive ones.
  const double qty[] = {30, -5, 12, 7};
  const char* stamps[] = {"2024-01-01T00:00:00", "1999-05-05T12:00:00", "2024-01-01T00:00:01",
                          "2010-10-10T10:10:10"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(areas.append_blank());
    a.replace("QTY", Value::number(qty[i]));
    // Eighths are exact in binary and need at most three decimals, so the seek for -0.625 (-5 / 8)
    // can match record 2 exactly.
    a.replace("PRICE", Value::number(qty[i] / 8));
    a.replace("STAMP", Value::character(stamps[i]));
    a.replace("AMT", Value::number(qty[i] * 10));
    a.replace("BORN", Value::date(Date::from_ymd(2000, 1, 1).plus_days(static_cast<int>(qty[i]))));
  }
  struct Case {
    const char* key;
    Value sought;
    std::uint32_t found;
    std::vector<std::uint32_t> order;
  };
  // The two stamps of 2024 differ by one second, so STAMP gives its own order, with record 3 last.
  // 2000-01-13 is 12 days after the first of January and therefore record 3.
  const Case cases[] = {
      {"QTY", Value::number(12), 3, {2, 4, 3, 1}},
      {"PRICE", Value::number(-0.625), 2, {2, 4, 3, 1}},
      {"STAMP", Value::character("2024-01-01T00:00:01"), 3, {2, 4, 1, 3}},
      {"AMT", Value::number(70), 4, {2, 4, 3, 1}},
      {"BORN", Value::date(Date::from_ymd(2000, 1, 13)), 3, {2, 4, 3, 1}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each key gets an index file of its own, as n counts up through the cases.
    const std::string ntx = dir.file("K" + std::to_string(++n) + ".NTX");
    build_index(a, c.key, ntx);
    std::vector<std::uint32_t> order;
    // Walks the table in index order, from the lowest key to the end, which gives the record
    // numbers to compare.
    for (a.go_top(); !a.eof(); a.skip()) order.push_back(a.recno());
    EXPECT_EQ(order, c.order) << c.key;
    EXPECT_TRUE(seek(a, c.sought, false)) << c.key;
    EXPECT_EQ(a.recno(), c.found) << c.key;
    EXPECT_EQ(check_index(a.table(), ntx), "") << c.key;
  }
  build_index(a, "QTY", dir.file("Q.NTX"));  // a change moves the key
  a.go_to(1);
  // Record 1 held 30, the highest key. With -100 it becomes the lowest, so the entry has to move
  // from one end of the index to the other.
  a.replace("QTY", Value::number(-100));
  EXPECT_TRUE(seek(a, Value::number(-100), false));
  EXPECT_EQ(a.recno(), 1u);
  EXPECT_EQ(check_index(a.table(), dir.file("Q.NTX")), "");
}

// A copy of a Visual FoxPro table is one too; values move into a dBase III table by field
// name where the target reads back exactly what was copied, and are refused otherwise.
TEST(Dialect, CopiesBetweenDialectsConvertOnlyWhatIsExact) {
  TempDir dir;
  const std::string v = dir.file("V.DBF");
  DbfTable::create(v, vfp_fields(), 0, FieldRules::New, {}, Dialect::VisualFoxPro);
  WorkAreas areas;
  ASSERT_TRUE(areas.use(v, OpenMode::Exclusive));
  ASSERT_TRUE(areas.append_blank());
  WorkArea& a = areas.current();
  a.replace("QTY", Value::number(-42));
  a.replace("PRICE", Value::number(12.5));
  a.replace("STAMP", Value::character("2024-05-06T07:08:09"));
  a.replace("RATIO", Value::number(0.25));
  a.replace("BORN", Value::date(Date::from_ymd(2020, 1, 2)));
  const std::string copy = create_like(areas, a.table(), dir.file("COPY"));
  {
    auto c = open_x(copy);
    EXPECT_EQ(c->header().dialect, Dialect::VisualFoxPro);
    EXPECT_EQ(c->header().header_length, header_length_for(Dialect::VisualFoxPro, 7));
  }
  // Fields are matched by name, so a target may hold just some of the source's fields.
  struct Case {
    std::vector<FieldInfo> target;
    const char* refusal;  // nullptr: copied
    const char* shown;  // the first field's stored_text after the copy
  };
  // 12.5 does not survive N(6,0), and C(10,0) would cut the time off the stamp, so both are
  // refused instead of shortened. 0.25 fits two decimals exactly and passes.
  const Case cases[] = {
      {{{"QTY", 'N', 11, 0, 0}, {"PRICE", 'N', 8, 2, 0}, {"STAMP", 'C', 19, 0, 0}},
       nullptr,
       "        -42"},
      {{{"PRICE", 'N', 6, 0, 0}},
       "12.5000 of field PRICE Y does not fit field PRICE N(6,0) exactly",
       nullptr},
      {{{"STAMP", 'C', 10, 0, 0}}, "does not fit field STAMP C(10,0) exactly", nullptr},
      {{{"BORN", 'C', 8, 0, 0}}, "type mismatch", nullptr},
      {{{"STAMP", 'D', 8, 0, 0}}, "type mismatch", nullptr},
      {{{"RATIO", 'F', 10, 2, 0}}, nullptr, "      0.25"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string t = dir.file("T" + std::to_string(++n) + ".DBF");
    DbfTable::create(t, c.target);
    auto target = open_x(t);
    AppendBatch batch(*target);
    std::string record;
    a.go_top();
    // F4's append asks first, and skips a record whose value would be refused.
    EXPECT_EQ(FieldMap(a.table(), *target).misfit(a.table()).has_value(), c.refusal != nullptr)
        << t;
    try {
      // fill throws before batch.add is reached, so a refused record never joins the batch and the
      // target's count stays 0.
      FieldMap(a.table(), *target).fill(a.table(), batch, record);
      batch.add(record);
      batch.finish();
      // Getting this far with a refusal expected means the copy went through wrongly.
      EXPECT_EQ(c.refusal, nullptr) << t;
      ASSERT_TRUE(target->load(1));
      EXPECT_EQ(target->stored_text(0), c.shown) << t;
    } catch (const Fault& f) {
      ASSERT_NE(c.refusal, nullptr) << f.message();
      EXPECT_THAT(f.message(), HasSubstr(c.refusal));
      EXPECT_EQ(target->record_count(), 0u);
    }
  }
  // And back: a dBase III table's values into the Visual FoxPro table by name.
  const std::string d = dir.file("D3.DBF");
  DbfTable::create(d, {{"QTY", 'N', 5, 0, 0}, {"STAMP", 'C', 19, 0, 0}, {"BORN", 'D', 8, 0, 0}});
  {
    auto t = open_x(d);
    ASSERT_TRUE(t->append_blank());
    t->replace(0, Value::number(77));
    // Written with a blank between date and time; the T field stores only numbers, so it comes
    // back with a T there.
    t->replace(1, Value::character("1999-01-02 03:04:05"));
    t->replace(2, Value::date(Date::from_ymd(1999, 1, 2)));
  }
  const AppendResult r = append_from(areas, d);
  EXPECT_EQ(r.appended, 1u);
  // The new record follows the one appended at the start of the test, hence number 2.
  a.go_to(2);
  EXPECT_EQ(a.table().stored_text(1), "77");
  EXPECT_EQ(a.table().stored_text(3), "1999-01-02T03:04:05");
  EXPECT_EQ(a.table().stored_text(6), "19990102");
}

}  // namespace
}  // namespace qv
