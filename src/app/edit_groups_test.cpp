// Tests of quorvel-db edit's groups (edit_commands.h, invariant 6): the set lines of a group
// move their index entries with one commit, refused lines spoil no other, a record changed
// twice comes out as the lines one by one leave it; a power loss at any instant of a grouped
// session and a kill or a full disk at each write of a group leave every record old or new,
// its index entry agreeing once the next station has opened the index, and every answered
// change there; a second station reading and changing keys meanwhile sees a sound index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <random>

#include "edit_answers.h"
#include "edit_commands.h"
#include "edit_test_files.h"
#include "index_order.h"
#include "os_clock.h"
#include "os_fault_hook.h"
#include "power_loss.h"
#include "table_check.h"
#include "temp_dir.h"
#include "work_areas.h"

namespace qv {
namespace {

constexpr int kName = 0, kNotes = 2;
constexpr std::uint32_t kRecords = 40;

using edit_test::file_bytes;

std::uint16_t index_version(const std::string& index) {
  const std::string bytes = file_bytes(index);
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2]) |
                                    (static_cast<unsigned char>(bytes[3]) << 8));
}

std::string start_name(std::uint32_t r) { return "M" + std::to_string(r * 17 % 41 + 10); }

// 40 records in no order of their names and an index on a 100-byte NAME (8 keys a page):
// a group that moves a dozen keys to one end splits pages there and merges them here.
struct Files : edit_test::SavedFiles {
  Files() : SavedFiles("TEAM", "TEAM.NTX") {
    DbfTable::create(table,
                     {{"NAME", 'C', 100, 0, 0}, {"QTY", 'N', 5, 0, 0}, {"NOTES", 'M', 10, 0, 0}});
    WorkAreas areas;
    EXPECT_TRUE(areas.use(table, OpenMode::Exclusive));
    DbfTable& t = areas.current().table();
    for (std::uint32_t r = 1; r <= kRecords; ++r) {
      t.append_blank();
      t.replace(kName, Value::character(start_name(r)));
    }
    build_index(areas.current(), "NAME", index);
    areas.close_all();
    save();
  }
};

// One station of quorvel-db edit, its lines grouped as the command groups them.
struct Station {
  VirtualOsClock clock;  // no group grows old while a test runs
  std::unique_ptr<DbfTable> table;
  std::unique_ptr<IndexOrder> index;
  std::unique_ptr<EditSession> session;
  std::unique_ptr<EditAnswers> answers;
  std::vector<std::string> out;
  explicit Station(const Files& f) {
    table = DbfTable::open(f.table, OpenMode::Shared);
    table->set_clock(clock);
    index = std::make_unique<IndexOrder>(*table, f.index, nullptr);
    table->set_observer(index.get());
    session = std::make_unique<EditSession>(*table, 0);
    answers = std::make_unique<EditAnswers>(*table);
  }
  ~Station() {
    if (table) table->set_observer(nullptr);
  }
  void add(std::vector<std::string> results) {
    for (std::string& r : results) answers->add(std::move(r));
  }
  // A line as the command reads it, with more input waiting.
  void line(const std::string& text) { add(session->line_grouped(text)); }
  // No further input waiting: the group written, the answers given out.
  std::vector<std::string> pause() {
    add(session->flush());
    answers->sync();
    std::vector<std::string> ready = answers->ready();
    out.insert(out.end(), ready.begin(), ready.end());
    return ready;
  }
  // A killed station writes nothing more, not even on close.
  void kill() {
    session.reset();
    table->set_observer(nullptr);
    index.reset();
    answers.reset();
    table.reset();
  }
};

// What the table holds: each record's name and notes.
struct Row {
  std::string name, notes;
  friend bool operator==(const Row&, const Row&) = default;
};
using State = std::vector<Row>;

State start_state() {
  State s;
  for (std::uint32_t r = 1; r <= kRecords; ++r) s.push_back({start_name(r), ""});
  return s;
}

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

State read_state(DbfTable& t) {
  State s;
  for (std::uint32_t r = 1; r <= t.record_count(); ++r) {
    t.load(r);
    s.push_back({trimmed(t.field_value(kName).text()), t.memo_text(kNotes)});
  }
  return s;
}

// A line of a script, the change it makes to the model (none for a refused one), the
// answer it gets, and whether the input pauses after it.
struct Line {
  std::string text;
  std::uint32_t recno;  // 0: refused
  std::string name, notes;
  std::string answer;
  bool pause;
};

std::vector<Line> script() {
  std::vector<Line> lines;
  const auto set = [&](std::uint32_t r, const std::string& name, bool pause = false) {
    lines.push_back({"set " + std::to_string(r) + " NAME " + name, r, name, "", "ok", pause});
  };
  const auto refused = [&](const std::string& text, const std::string& answer) {
    lines.push_back({text, 0, "", "", answer, false});
  };
  for (std::uint32_t r = 1; r <= 12; ++r) set(r, "Z" + std::to_string(r + 10));  // splits
  refused("set 99 NAME NOBODY", "error: no record 99");
  refused("set 3 QTY lots", "error: QTY: not a number: lots");
  set(5, "Z99");  // changed twice: the group ends before it
  set(13, "A13", true);
  for (std::uint32_t r = 14; r <= 26; ++r) set(r, "A" + std::to_string(r));  // merges
  lines.push_back({"set 27 NOTES \"" + std::string(700, 'n') + "\"", 27, "", std::string(700, 'n'),
                   "ok", false});
  set(28, "B28");
  refused("set 28 NAME \"" + std::string(101, 'x') + "\"", "error: NAME: 101 characters");
  set(29, "B29", true);
  for (std::uint32_t r = 30; r <= 39; ++r) set(r, "Z0" + std::to_string(r));
  refused("set 40 NAME HELD", "busy: record 40 is locked by another station");
  set(30, "Y30", true);
  set(1, "M1");
  set(2, "M2", true);
  return lines;
}

// The model after each line: states[k] after the first k lines.
std::vector<State> states_of(const std::vector<Line>& lines) {
  std::vector<State> states{start_state()};
  for (const Line& l : lines) {
    State s = states.back();
    if (l.recno && !l.name.empty()) s[l.recno - 1].name = l.name;
    if (l.recno && !l.notes.empty()) s[l.recno - 1].notes = l.notes;
    states.push_back(std::move(s));
  }
  return states;
}

TEST(EditGroups, AGroupMovesItsEntriesWithOneCommitAndAnswersEachLineInOrder) {
  Files f;
  Station s(f);
  const std::uint16_t version = index_version(f.index);
  for (std::uint32_t r = 1; r <= 6; ++r)
    s.line("set " + std::to_string(r) + " NAME Z" + std::to_string(r));
  s.line("set 7 QTY 12");  // no key change: no part in the commit
  s.line("set 99 NAME NOBODY");
  s.line("set 8 NAME \"\"");
  EXPECT_EQ(s.answers->held() + s.out.size(), 0u);  // nothing answered before the group is written
  const std::vector<std::string> answers = s.pause();
  EXPECT_EQ(index_version(f.index), static_cast<std::uint16_t>(version + 1));
  ASSERT_EQ(answers.size(), 9u);
  for (std::size_t k = 0; k < 9; ++k)
    EXPECT_EQ(answers[k].rfind(k == 7 ? "error: no record 99" : "ok ", 0), 0u) << answers[k];
  EXPECT_EQ(check_index(*s.table, f.index), "");
  // A line that is not a set, and a second change of a record, end the group before them.
  s.line("set 9 NAME Y9");
  s.line("set 9 NAME X9");
  s.line("delete 10");
  s.line("set 11 NAME W11");
  EXPECT_EQ(s.pause(), (std::vector<std::string>{"ok 9", "ok 9", "ok 10", "ok 11"}));
  EXPECT_EQ(index_version(f.index), static_cast<std::uint16_t>(version + 4));
  s.table->load(9);
  EXPECT_EQ(trimmed(s.table->field_value(kName).text()), "X9");
  EXPECT_EQ(check_index(*s.table, f.index), "");
}

// A power loss at any instant of the script (power_loss.h): just after each sync and just
// before it, at each answer and at random points. Once the next station has opened the
// index, the table and index check clean, every answered change is there, and each record
// is as one of the lines run by then left it.
TEST(EditGroups, EveryAnswerSurvivesAPowerLossAndEveryRecordIsOldOrNew) {
  Files f;
  const std::vector<Line> lines = script();
  const std::vector<State> states = states_of(lines);
  std::vector<std::size_t> answered;  // the recorder's point as each answer went out
  std::vector<std::size_t> paused;  // and as each group's pause ended
  std::vector<std::size_t> lines_by_pause;
  PowerLossRecorder recorder(f.dir.path());
  {
    Station s(f);
    auto other = DbfTable::open(f.table, OpenMode::Shared);  // holds record 40 throughout
    ASSERT_TRUE(other->load(40) && other->lock_record());
    for (std::size_t k = 0; k < lines.size(); ++k) {
      s.line(lines[k].text);
      if (lines[k].pause) {
        for (std::size_t n = s.pause().size(); n > 0; --n) answered.push_back(recorder.events());
        paused.push_back(recorder.events());
        lines_by_pause.push_back(k + 1);
      }
    }
    ASSERT_EQ(s.out.size(), lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k)
      EXPECT_EQ(s.out[k].rfind(lines[k].answer, 0), 0u) << k << ": " << s.out[k];
  }
  std::vector<std::size_t> points = recorder.sync_points();
  for (std::size_t i = 0, n = points.size(); i < n; ++i) points.push_back(points[i] - 1);
  points.insert(points.end(), answered.begin(), answered.end());
  std::mt19937 rng(24);
  for (int i = 0; i < 60; ++i) points.push_back(rng() % (recorder.events() + 1));
  for (const std::size_t point : points) {
    const auto done = static_cast<std::size_t>(
        std::upper_bound(answered.begin(), answered.end(), point) - answered.begin());
    const auto group = static_cast<std::size_t>(
        std::upper_bound(paused.begin(), paused.end(), point) - paused.begin());
    const std::size_t run = group < lines_by_pause.size() ? lines_by_pause[group] : lines.size();
    for (int draw = 0; draw < 3; ++draw) {
      test::TempDir out;
      recorder.build(point, rng, out.path());
      const std::string where =
          "at event " + std::to_string(point) + ", " + std::to_string(done) + " lines answered";
      {
        auto shared = DbfTable::open(out.file("TEAM.DBF"), OpenMode::Shared);
        IndexOrder recovers(*shared, out.file("TEAM.NTX"), nullptr);
      }
      ASSERT_EQ(check_table(out.file("TEAM.DBF")), "") << where;
      auto t = DbfTable::open(out.file("TEAM.DBF"), OpenMode::Exclusive);
      const State got = read_state(*t);
      ASSERT_EQ(got.size(), kRecords) << where;
      for (std::size_t r = 0; r < kRecords; ++r) {
        bool known = false;
        for (std::size_t j = done; j <= run && !known; ++j) known = got[r] == states[j][r];
        EXPECT_TRUE(known) << where << ", record " << r + 1 << ": " << got[r].name;
      }
      ASSERT_EQ(check_index(*t, out.file("TEAM.NTX")), "") << where;
    }
  }
}

// Another station's key change whose record write that station has not synced yet (its
// answer waits for its group's sync) when a group commits after it: the group's commit takes
// the place of that change's intent, so it syncs the table first, whoever wrote it. A power
// loss at any point after then leaves the index agreeing with the table.
TEST(EditGroups, AGroupAfterAnotherStationsUnsyncedChangeSyncsItFirst) {
  Files f;
  PowerLossRecorder recorder(f.dir.path());
  std::size_t committed = 0;
  {
    Station a(f);
    Station b(f);
    ASSERT_EQ(b.session->line_unsynced("set 20 NAME A20"), "ok 20");
    committed = recorder.events();
    for (std::uint32_t r = 1; r <= 4; ++r)
      a.line("set " + std::to_string(r) + " NAME Q" + std::to_string(r));
    EXPECT_EQ(a.pause().size(), 4u);
    b.kill();  // dies before its sync
  }
  std::mt19937 rng(7);
  for (std::size_t point = committed; point <= recorder.events(); ++point) {
    for (int draw = 0; draw < 3; ++draw) {
      test::TempDir out;
      recorder.build(point, rng, out.path());
      {
        auto shared = DbfTable::open(out.file("TEAM.DBF"), OpenMode::Shared);
        IndexOrder recovers(*shared, out.file("TEAM.NTX"), nullptr);
      }
      auto t = DbfTable::open(out.file("TEAM.DBF"), OpenMode::Exclusive);
      ASSERT_EQ(check_index(*t, out.file("TEAM.NTX")), "") << "at event " << point;
    }
  }
}

enum class Failure { Kill, FullDisk };

// Each write of a group (the memo text, the index's list and tree pages and header, each
// record) failing in turn: as a kill (that write and everything after it fail, then the
// next station opens the files) and as a full disk (that write fails, the station goes on).
// Each time every record is old or new, the index agrees with the table once opened again
// (after a full disk at once), and no line answered "ok" was lost.
class GroupFailing : public ::testing::TestWithParam<Failure> {};

TEST_P(GroupFailing, LeavesEachRecordOldOrNewWithItsEntry) {
  Files f;
  std::vector<std::string> group;
  for (std::uint32_t r = 1; r <= 10; ++r)
    group.push_back("set " + std::to_string(r) + " NAME Z" + std::to_string(r));
  group.push_back("set 11 NOTES \"a memo\"");
  const auto run_group = [&](Station& s) {
    for (const std::string& l : group) s.line(l);
    return s.pause();
  };
  int writes = 0;
  {
    Station s(f);
    set_os_fault_hook([&](OsOp op, const std::string&) {
      if (op == OsOp::Write) ++writes;
      return 0;
    });
    run_group(s);
    set_os_fault_hook(nullptr);
  }
  ASSERT_GT(writes, 12);
  for (int k = 1; k <= writes; ++k) {
    f.restore();
    const std::string where = "write " + std::to_string(k) + " of " + std::to_string(writes);
    std::vector<std::string> answers;
    {
      Station s(f);
      int n = 0;
      bool failing = false;
      set_os_fault_hook([&](OsOp op, const std::string&) -> OsFault {
        if (GetParam() == Failure::Kill) {
          failing = failing || (op == OsOp::Write && ++n == k);
          return failing ? EIO : 0;
        }
        return op == OsOp::Write && ++n == k ? OsFault(ENOSPC) : OsFault(0);
      });
      answers = run_group(s);
      set_os_fault_hook(nullptr);
      // A full disk leaves the index agreeing at once: the station brought it to the table.
      if (GetParam() == Failure::FullDisk) {
        EXPECT_EQ(check_index(*s.table, f.index), "") << where;
      }
      s.kill();
    }
    Station next(f);
    EXPECT_EQ(check_index(*next.table, f.index), "") << where;
    EXPECT_EQ(check_table(f.table), "") << where;
    const State got = read_state(*next.table);
    for (std::uint32_t r = 1; r <= 11; ++r) {
      const Row old{start_name(r), ""};
      const Row changed{r <= 10 ? "Z" + std::to_string(r) : start_name(r), r == 11 ? "a memo" : ""};
      EXPECT_TRUE(got[r - 1] == old || got[r - 1] == changed) << where << ", record " << r;
      if (std::find(answers.begin(), answers.end(), "ok " + std::to_string(r)) != answers.end()) {
        EXPECT_EQ(got[r - 1], changed) << where << ": record " << r << " was answered ok";
      }
    }
  }
  std::printf("%d failure points, each record old or new with its entry\n", writes);
}

INSTANTIATE_TEST_SUITE_P(Failures, GroupFailing,
                         ::testing::Values(Failure::Kill, Failure::FullDisk), [](const auto& p) {
                           return p.param == Failure::Kill ? "Kill" : "FullDisk";
                         });

// A second station beside a group: its change of a record the group holds is refused
// ("busy"), its key change of another record between the group's lines and the group's
// write lands in the same tree, and its seeks find every record under the key it holds.
TEST(EditGroups, ASecondStationChangesAndSeeksBesideAGroup) {
  Files f;
  Station a(f);
  Station b(f);
  for (std::uint32_t r = 1; r <= 8; ++r)
    a.line("set " + std::to_string(r) + " NAME Q" + std::to_string(r));
  EXPECT_EQ(b.session->line("set 3 NAME TAKEN"), "busy: record 3 is locked by another station");
  EXPECT_EQ(b.session->line("set 20 NAME A20"), "ok 20");
  EXPECT_EQ(a.pause().size(), 8u);
  EXPECT_EQ(b.session->line("set 4 NAME B4"), "ok 4");  // the group's locks are gone
  WorkAreas areas;
  ASSERT_TRUE(areas.use(f.table, OpenMode::Shared));
  open_index(areas.current(), f.index);
  const std::vector<std::uint32_t> found = seek_records(
      areas.current(), {Value::character("Q1"), Value::character("Q8"), Value::character("A20"),
                        Value::character("B4"), Value::character("Q4")});
  EXPECT_EQ(found, (std::vector<std::uint32_t>{1, 8, 20, 4, 0}));
  EXPECT_EQ(check_index(*a.table, f.index), "");
}

}  // namespace
}  // namespace qv
