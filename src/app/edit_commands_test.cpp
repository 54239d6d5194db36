// Tests of the edit commands: each input line against the bytes it stores or the error it
// gives (text converted to the table's code page, nothing cut, nothing stored that reads back
// otherwise; comment lines never parsed), and an append with a memo and an index failing at
// each of its writes, as a kill and as a full disk: the table then holds no new record or
// the whole one, and the index agrees with it.
#include "edit_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>

#include "append_batch.h"
#include "code_page.h"
#include "edit_answers.h"
#include "edit_test_files.h"
#include "index_order.h"
#include "ofd_lock.h"
#include "os_clock.h"
#include "os_fault_hook.h"
#include "power_loss.h"
#include "table_check.h"
#include "temp_dir.h"
#include "work_areas.h"

namespace qv {
namespace {

constexpr int kName = 0, kCity = 1, kQty = 2, kNotes = 3, kSince = 4;

using edit_test::file_bytes;

// A code page 1252 table of two people, with a memo field and an index on NAME.
struct Files : edit_test::SavedFiles {
  Files() : SavedFiles("PEOPLE", "NAMES.NTX") {
    DbfTable::create(table,
                     {{"NAME", 'C', 10, 0, 0},
                      {"CITY", 'C', 8, 0, 0},
                      {"QTY", 'N', 5, 0, 0},
                      {"NOTES", 'M', 10, 0, 0},
                      {"SINCE", 'D', 8, 0, 0}},
                     driver_of_code_page(1252));
    WorkAreas areas;
    EXPECT_TRUE(areas.use(table, OpenMode::Exclusive));
    DbfTable& t = areas.current().table();
    for (const char* name : {"ADAMS", "BAKER"}) {
      t.append_blank();
      t.replace(kName, Value::character(name));
      t.replace(kNotes, Value::memo(std::string("memo of ") + name));
    }
    build_index(areas.current(), "NAME", index);
    areas.close_all();
    save();
  }
};

// One station of quorvel-db edit: the table shared, the index following it.
struct Station {
  std::unique_ptr<DbfTable> table;
  std::unique_ptr<IndexOrder> index;
  std::unique_ptr<EditSession> session;
  explicit Station(const Files& f) {
    table = DbfTable::open(f.table, OpenMode::Shared);
    index = std::make_unique<IndexOrder>(*table, f.index, nullptr);
    table->set_observer(index.get());
    session = std::make_unique<EditSession>(*table, 0);
  }
  ~Station() {
    if (table) table->set_observer(nullptr);
  }
  std::string line(const std::string& text) { return session->line(text).value_or("(skipped)"); }
};

TEST(EditCommands, EachLineStoresItsValueExactlyOrIsRefused) {
  Files f;
  const struct {
    std::string line;
    std::string result;  // "ok 1", an error line, or "(skipped)"
    int field;
    std::string stored;  // the field's bytes (a memo's text) afterwards
  } cases[] = {
      // Text goes into the table's code page; width is counted there, trailing blanks pad.
      {"set 1 NAME Müller", "ok 1", kName, "M\xFCller    "},
      {"set 1 NAME Müllerstra", "ok 1", kName, "M\xFCllerstra"},
      {"set 1 NAME \"BRANDT     \"", "ok 1", kName, "BRANDT    "},
      {"set 1 NAME ABCDEFGHIJK", "error: NAME: 11 characters do not fit C(10)", kName,
       "BRANDT    "},
      {"set 1 NAME Ωmega", "error: NAME: \"Ω\" has no place in code page 1252", kName,
       "BRANDT    "},
      {"set 1 NAME \"A\xFF\"", "error: NAME: the byte 0xFF is not UTF-8", kName, "BRANDT    "},
      {std::string("set 1 CITY \"A") + '\0' + "B\"", "error: CITY: the byte 0x00 cannot be stored",
       kCity, "        "},
      {"set 1 NOTES Grüße", "ok 1", kNotes,
       "Gr\xFC\xDF"
       "e"},
      {"set 1 NOTES \"line one\x1Aline two\"",
       "error: NOTES: the byte 0x1A cannot be stored in a memo (it ends the memo)", kNotes,
       "Gr\xFC\xDF"
       "e"},
      {std::string("set 1 NOTES \"a") + '\0' + "b\"",
       "error: NOTES: the byte 0x00 cannot be stored", kNotes,
       "Gr\xFC\xDF"
       "e"},
      {"append NAME Zoë NOTES \"x\x1A\"",
       "error: NOTES: the byte 0x1A cannot be stored in a memo (it ends the memo)", kName,
       "BRANDT    "},
      // Dates as import takes them: ISO or as stored, a real day or nothing.
      {"set 1 SINCE 2026-12-22", "ok 1", kSince, "20261222"},
      {"set 1 SINCE 20240229", "ok 1", kSince, "20240229"},
      {"set 1 SINCE 2025-02-29", "error: SINCE: not a date YYYY-MM-DD or YYYYMMDD: 2025-02-29",
       kSince, "20240229"},
      {"set 1 SINCE 2026-1-05", "error: SINCE: not a date YYYY-MM-DD or YYYYMMDD: 2026-1-05",
       kSince, "20240229"},
      {"set 1 SINCE \"\"", "ok 1", kSince, "        "},
      // Numbers as the field stores them: no exponent, no hexadecimal, no decimals it drops.
      {"set 1 QTY 12", "ok 1", kQty, "   12"},
      {"set 1 QTY -7.00", "ok 1", kQty, "   -7"},
      {"set 1 QTY 12.5", "error: QTY: 12.5 has more decimals than N(5) keeps", kQty, "   -7"},
      {"set 1 QTY 1e3", "error: QTY: not a number: 1e3", kQty, "   -7"},
      {"set 1 QTY 0x10", "error: QTY: not a number: 0x10", kQty, "   -7"},
      {"set 1 QTY -", "error: QTY: not a number: -", kQty, "   -7"},
      {"set 1 QTY \" 5\"", "error: QTY: not a number:  5", kQty, "   -7"},
      // Comment and empty lines are skipped before they are parsed.
      {"# \"odd quote", "(skipped)", kName, "BRANDT    "},
      {"   # \"odd", "(skipped)", kName, "BRANDT    "},
      {"", "(skipped)", kName, "BRANDT    "},
      {" \t", "(skipped)", kName, "BRANDT    "},
      {"set 1 NAME \"odd", "error: a quote is not closed", kName, "BRANDT    "},
  };
  Station s(f);
  for (const auto& c : cases) {
    EXPECT_EQ(s.line(c.line), c.result) << c.line;
    s.table->load(1);
    const std::string stored =
        c.field == kNotes ? s.table->memo_text(kNotes) : std::string(s.table->field_bytes(c.field));
    EXPECT_EQ(stored, c.stored) << c.line;
  }
  EXPECT_EQ(s.table->record_count(), 2u);  // the refused append added nothing
  EXPECT_EQ(check_table(f.table), "");
  EXPECT_EQ(check_index(*s.table, f.index), "");
}

// A lock another station keeps past the wait for it (the record lock, the append lock, the
// index lock, the memo file's allocation lock): the line is "busy" saying which, and the
// files stay as they were.
TEST(EditCommands, ALockAnotherStationKeepsPastTheWaitIsBusyWithNothingWritten) {
  Files f;
  Station s(f);
  VirtualOsClock clock;
  s.table->set_clock(clock);
  auto other = DbfTable::open(f.table, OpenMode::Shared);
  ASSERT_TRUE(other->load(1));
  ASSERT_TRUE(other->lock_record());
  EXPECT_EQ(s.line("set 1 NAME CHANGED"), "busy: record 1 is locked by another station");
  other->unlock();
  {
    AppendBatch batch(*other);
    ASSERT_TRUE(batch.try_lock());
    EXPECT_EQ(s.line("append NAME NEW"),
              "busy: the table's append lock is held by another station");
  }
  const std::pair<std::string, std::string> held_bytes[] = {
      {f.index, "set 1 NAME CHANGED"},
      {f.memo, "set 1 NOTES changed"},
  };
  for (const auto& [held, line] : held_bytes) {
    TableFile holder = TableFile::open_existing(held, true);
    ASSERT_TRUE(try_lock(holder.fd(), 1'000'000'000, 1, LockKind::Exclusive, held));
    const std::string result = s.line(line);
    EXPECT_EQ(result.rfind("busy: ", 0), 0u) << result;
    EXPECT_NE(result.find(held), std::string::npos) << result;
  }
  other->close();
  EXPECT_EQ(file_bytes(f.table), f.saved[0]);
  EXPECT_EQ(file_bytes(f.memo), f.saved[1]);
  EXPECT_EQ(file_bytes(f.index), f.saved[2]);
}

TEST(EditCommands, AnAppendIsWrittenWholeWithItsMemoAndIndexEntry) {
  Files f;
  Station s(f);
  EXPECT_EQ(s.line("append NAME ZZTOP CITY Bräunl NOTES \"a memo\""), "ok 3");
  s.table->load(3);
  EXPECT_EQ(s.table->record_bytes(),
            std::string(" ZZTOP     ") + "Br\xE4unl  " + "     " + "         3" + "        ");
  EXPECT_EQ(s.table->memo_text(kNotes), "a memo");
  EXPECT_EQ(check_index(*s.table, f.index), "");
}

enum class Failure { Kill, FullDisk };

// The append failing at each of its writes (memo blocks, the memo's next free block, the
// index pages and header, the record, the table header): as a kill (that write and every
// operation after it fail, then the next station opens the files) and as a full disk (that
// write fails, a table or memo write after its first bytes, and the station goes on).
class AppendFailing : public ::testing::TestWithParam<Failure> {};

TEST_P(AppendFailing, LeavesNoRecordOrTheWholeOne) {
  Files f;
  const std::string command = "append NAME ZZTOP CITY PARIS NOTES \"a memo\"";
  const std::string whole = " ZZTOP     PARIS   ";
  int writes = 0;
  {
    Station s(f);
    set_os_fault_hook([&](OsOp op, const std::string&) {
      if (op == OsOp::Write) ++writes;
      return 0;
    });
    ASSERT_EQ(s.line(command), "ok 3");
    set_os_fault_hook(nullptr);
  }
  ASSERT_GT(writes, 5);
  int added = 0;
  for (int k = 1; k <= writes; ++k) {
    f.restore();
    const std::string where = "write " + std::to_string(k) + " of " + std::to_string(writes);
    {
      Station s(f);
      int n = 0;
      bool failing = false;
      set_os_fault_hook([&](OsOp op, const std::string& p) -> OsFault {
        if (GetParam() == Failure::Kill) {
          failing = failing || (op == OsOp::Write && ++n == k);
          return failing ? EIO : 0;
        }
        if (op != OsOp::Write || ++n != k) return 0;
        // The index's pages are the index layer's to keep whole (its own tests); the table
        // and memo writes are cut short.
        return p == f.index ? OsFault(ENOSPC) : OsFault::short_write(9, ENOSPC);
      });
      const std::string result = s.line(command);
      EXPECT_EQ(result.rfind("error: ", 0), 0u) << where << ": " << result;
      if (GetParam() == Failure::FullDisk) set_os_fault_hook(nullptr);
      s.table->set_observer(nullptr);
      s.index.reset();
      s.table.reset();  // a killed station writes nothing more, not even on close
      set_os_fault_hook(nullptr);
    }
    // The next station to open the index puts right one that a kill left a change ahead.
    Station next(f);
    DbfTable* t = next.table.get();
    EXPECT_EQ(check_index(*t, f.index), "") << where;
    const std::uint32_t count = t->record_count();
    ASSERT_TRUE(count == 2 || count == 3) << where;
    if (count == 3) {
      ++added;
      t->load(3);
      EXPECT_EQ(t->record_bytes().substr(0, whole.size()), whole) << where;
      EXPECT_EQ(t->memo_text(kNotes), "a memo") << where;
    } else {
      EXPECT_TRUE(file_bytes(f.table) == f.saved[0]) << where;
    }
    const std::string problem = check_table(f.table);
    // A kill between the record and the header's count leaves the count one behind (the
    // next append writes it): the only point where the table is not whole.
    if (count == 3 && k == writes && GetParam() == Failure::Kill)
      EXPECT_NE(problem.find("the header counts 2 records, the file holds 3"), std::string::npos)
          << where;
    else
      EXPECT_EQ(problem, "") << where;
  }
  EXPECT_EQ(added, GetParam() == Failure::Kill ? 1 : 0);
  std::printf("%d failure points, each leaving no new record or the whole one\n", writes);
}

INSTANTIATE_TEST_SUITE_P(Failures, AppendFailing,
                         ::testing::Values(Failure::Kill, Failure::FullDisk), [](const auto& p) {
                           return p.param == Failure::Kill ? "Kill" : "FullDisk";
                         });

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Results held until their changes are on the disk (edit_answers.h): a key change's write
// is synced by the next key change's index commit, other lines by the group's one sync; a
// sync the system refuses turns the "ok"s held into errors.
TEST(EditAnswers, GiveOutOnlyWhatIsOnTheDiskInOrder) {
  Files f;
  Station s(f);
  VirtualOsClock clock;  // no group grows old while the test runs
  s.table->set_clock(clock);
  EditAnswers answers(*s.table);
  const auto add = [&](const std::string& line) {
    answers.add(s.session->line_unsynced(line).value());
    return answers.ready();
  };
  using Lines = std::vector<std::string>;
  EXPECT_EQ(add("set 1 NAME CARTER"), Lines{});  // its record write not synced yet
  EXPECT_EQ(add("set 2 NAME DIXON"), Lines{"ok 1"});  // the index commit synced it
  EXPECT_EQ(add("set 9 NAME EVANS"), Lines{});  // an error, held behind "ok 2"
  EXPECT_EQ(add("set 1 CITY LEEDS"), Lines{});
  EXPECT_EQ(add("set 2 CITY YORK"), Lines{});
  const std::uint64_t syncs = s.table->syncs();
  answers.sync();
  EXPECT_EQ(s.table->syncs(), syncs + 1);  // one sync for the lines of the group
  EXPECT_EQ(answers.ready(), (Lines{"ok 2", "error: no record 9 in " + f.table, "ok 1", "ok 2"}));
  EXPECT_EQ(answers.held(), 0u);

  EXPECT_EQ(add("set 1 CITY HULL"), Lines{});
  set_os_fault_hook([](OsOp op, const std::string&) { return op == OsOp::Sync ? EIO : 0; });
  answers.sync();
  set_os_fault_hook(nullptr);
  EXPECT_EQ(answers.ready(), Lines{"error: " + f.table + ": cannot sync: " + std::strerror(EIO)});
}

// A power loss at any instant of lines run as quorvel-db edit runs them (grouped,
// edit_answers.h; power_loss.h): once the next station has opened the index (which puts back
// a change ahead of its table write), the table and the index check clean, every line
// answered "ok" is there, and each record is as one of the lines run by then left it.
TEST(EditCommands, EveryOkSurvivesAPowerLoss) {
  Files f;
  const std::vector<std::string> lines = {
      "set 1 NAME CARTER",
      "set 2 NOTES \"" + std::string(1500, 'n') + "\"",
      "append NAME DIXON NOTES \"memo of dixon\"",
      "delete 2",
      "set 3 NAME ABBOT",
      "set 2 NAME BROWN",
      "append NAME EVANS NOTES \"" + std::string(700, 'e') + "\"",
      "recall 2",
      "set 1 NAME ZANDER",
      "set 4 NAME AARON"};
  std::vector<std::size_t> acked;  // the recorder's point as each "ok" went out
  std::vector<std::size_t> ended;  // and as each line's change returned
  PowerLossRecorder recorder(f.dir.path());
  {
    Station s(f);
    EditAnswers answers(*s.table);
    const auto give_out = [&] {
      for (const std::string& r : answers.ready()) {
        ASSERT_EQ(r.substr(0, 3), "ok ") << r;
        acked.push_back(recorder.events());
      }
    };
    for (std::size_t k = 0; k < lines.size(); ++k) {
      answers.add(s.session->line_unsynced(lines[k]).value());
      ended.push_back(recorder.events());
      if (k % 4 == 3) answers.sync();  // a pause in the input now and then
      give_out();
    }
    answers.sync();
    give_out();
  }
  ASSERT_EQ(acked.size(), lines.size());
  // What each record holds after the k-th line: name, deleted, memo text.
  struct Row {
    std::string name;
    bool deleted;
    std::string notes;
  };
  std::vector<std::vector<Row>> states;
  std::vector<Row> rows = {{"ADAMS", false, "memo of ADAMS"}, {"BAKER", false, "memo of BAKER"}};
  states.push_back(rows);
  const auto after = [&](std::size_t k) {
    if (k == 0) rows[0].name = "CARTER";
    if (k == 1) rows[1].notes = std::string(1500, 'n');
    if (k == 2) rows.push_back({"DIXON", false, "memo of dixon"});
    if (k == 3) rows[1].deleted = true;
    if (k == 4) rows[2].name = "ABBOT";
    if (k == 5) rows[1].name = "BROWN";
    if (k == 6) rows.push_back({"EVANS", false, std::string(700, 'e')});
    if (k == 7) rows[1].deleted = false;
    if (k == 8) rows[0].name = "ZANDER";
    if (k == 9) rows[3].name = "AARON";
    states.push_back(rows);
  };
  for (std::size_t k = 0; k < lines.size(); ++k) after(k);
  std::vector<std::size_t> points = recorder.sync_points();
  for (std::size_t i = 0, n = points.size(); i < n; ++i) points.push_back(points[i] - 1);
  points.insert(points.end(), acked.begin(), acked.end());
  std::mt19937 rng(3);
  for (int i = 0; i < 40; ++i) points.push_back(rng() % (recorder.events() + 1));
  const auto count_by = [](const std::vector<std::size_t>& at, std::size_t point) {
    return static_cast<std::size_t>(std::upper_bound(at.begin(), at.end(), point) - at.begin());
  };
  for (const std::size_t point : points) {
    // states[done] .. states[run]: the lines answered by then, up to the one under way.
    const std::size_t done = count_by(acked, point);
    const std::size_t run = std::min(count_by(ended, point) + 1, lines.size());
    for (int draw = 0; draw < 4; ++draw) {
      test::TempDir out;
      recorder.build(point, rng, out.path());
      const std::string where =
          "at event " + std::to_string(point) + ", " + std::to_string(done) + " lines answered";
      {
        auto shared = DbfTable::open(out.file("PEOPLE.DBF"), OpenMode::Shared);
        shared->settle_count();  // as check does: an append cut before its count
        IndexOrder recovers(*shared, out.file("NAMES.NTX"), nullptr);
      }
      ASSERT_EQ(check_table(out.file("PEOPLE.DBF")), "") << where;
      auto t = DbfTable::open(out.file("PEOPLE.DBF"), OpenMode::Exclusive);
      const std::size_t count = t->record_count();
      ASSERT_TRUE(count >= states[done].size() && count <= states[run].size()) << where;
      for (std::size_t r = 0; r < count; ++r) {
        ASSERT_TRUE(t->load(static_cast<std::uint32_t>(r + 1)));
        const std::string name = t->field_value(kName).text();
        const bool deleted = t->deleted();
        const std::string notes = t->memo_text(kNotes);
        bool known = false;
        for (std::size_t j = done; j <= run; ++j) {
          if (r >= states[j].size()) continue;
          const Row& want = states[j][r];
          known = known || (name.substr(0, want.name.size()) == want.name &&
                            deleted == want.deleted && notes == want.notes);
        }
        EXPECT_TRUE(known) << where << ", record " << r + 1 << ": " << name;
      }
      EXPECT_EQ(check_index(*t, out.file("NAMES.NTX")), "") << where;
    }
  }
}

}  // namespace
}  // namespace qv
