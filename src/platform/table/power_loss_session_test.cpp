// A scripted session of about sixty changes through the engine, as a station makes them
// (appends with memos, a memo that grows, key changes that split and merge index pages up
// to the root, deletes and recalls, a pack), each acknowledged as the program acknowledges
// it (the table synced). At every sync, every acknowledgement and random points between,
// the folder is built as a power loss there could leave it (power_loss.h) and opened as the
// next station opens it: the table and the index check clean, and read as the state before
// the change under way or after it, never anything else; every acknowledged change is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fault.h"
#include "index_order.h"
#include "ntx_build.h"
#include "ntx_key_list.h"
#include "power_loss.h"
#include "table_check.h"
#include "temp_dir.h"
#include "work_areas.h"

namespace qv {
namespace {

struct Row {
  std::string name;
  bool deleted = false;
  std::string notes;
  friend bool operator==(const Row&, const Row&) = default;
};
using State = std::vector<Row>;

const std::vector<FieldInfo> kFields = {{"NAME", 'C', 12, 0, 0}, {"NOTES", 'M', 10, 0, 0}};

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The table as rows, read by record number.
State read_state(DbfTable& t) {
  State s;
  for (std::uint32_t r = 1; r <= t.record_count(); ++r) {
    t.load(r);
    s.push_back({trimmed(t.field_value(0).text()), t.deleted(), t.memo_text(1)});
  }
  return s;
}

// 30 records in no order of their names, a memo for every third, and an index over NAME of
// at most 4 keys a page, three levels deep: a few changes split or merge up to the root.
struct Folder {
  test::TempDir dir;
  std::string table = dir.file("PEOPLE.DBF"), index = dir.file("NAMES.NTX");
  State start;
  Folder() {
    DbfTable::create(table, kFields);
    auto t = DbfTable::open(table, OpenMode::Exclusive);
    NtxKeyList keys(12);
    for (std::uint32_t r = 1; r <= 30; ++r) {
      t->append_blank();
      t->replace(0, Value::character("N" + std::to_string(r * 17 % 31 + 10)));
      if (r % 3 == 0) t->replace(1, Value::memo("memo " + std::to_string(r)));
      keys.add(t->field_bytes(0), r);
    }
    start = read_state(*t);
    t->close();
    NtxBuildOptions options{"NAME"};
    options.max_items = 4;
    build_ntx(index, options, keys);
  }
};

// The session: each step one change, acknowledged once the table is synced, with the model
// of what the table holds after it.
class Session {
 public:
  Session(const Folder& f, PowerLossRecorder& recorder)
      : f_(f), recorder_(recorder), model_(f.start) {
    open(OpenMode::Shared);
  }
  WorkArea& area() { return areas_.current(); }
  void open(OpenMode mode) {
    areas_.close_all();
    EXPECT_TRUE(areas_.use(f_.table, mode));
    open_index(area(), f_.index);
  }
  void rename(std::uint32_t recno, const std::string& name) {
    step([&] { area().replace("NAME", Value::character(name)); }, recno,
         [&](Row& r) { r.name = name; });
  }
  void note(std::uint32_t recno, const std::string& text) {
    step([&] { area().replace("NOTES", Value::memo(text)); }, recno,
         [&](Row& r) { r.notes = text; });
  }
  void mark(std::uint32_t recno, bool deleted) {
    step([&] { deleted ? area().delete_record() : area().recall(); }, recno,
         [&](Row& r) { r.deleted = deleted; });
  }
  // An append and then its fields, each written and acknowledged on its own.
  void append(const std::string& name, const std::string& notes) {
    ASSERT_TRUE(areas_.append_blank());
    area().unlock();
    model_.push_back({});
    acknowledge();
    const auto recno = static_cast<std::uint32_t>(model_.size());
    rename(recno, name);
    if (!notes.empty()) note(recno, notes);
  }
  void pack() {
    open(OpenMode::Exclusive);
    area().pack();
    std::erase_if(model_, [](const Row& r) { return r.deleted; });
    acknowledge();
    open(OpenMode::Shared);
  }
  void close() { areas_.close_all(); }

  std::vector<State> states;  // before the first change, then after each
  std::vector<std::size_t> acked;  // the recorder's point as each change was acknowledged

 private:
  void step(const std::function<void()>& change, std::uint32_t recno,
            const std::function<void(Row&)>& apply) {
    area().go_to(recno);
    ASSERT_TRUE(area().lock_record());
    change();
    area().unlock();
    apply(model_[recno - 1]);
    acknowledge();
  }
  void acknowledge() {
    if (states.empty()) states.push_back(f_.start);
    area().table().sync();  // as the program does before it acknowledges a change
    acked.push_back(recorder_.events());
    states.push_back(model_);
  }

  const Folder& f_;
  PowerLossRecorder& recorder_;
  WorkAreas areas_;
  State model_;
};

void run_script(Session& s) {
  for (int i = 0; i < 8; ++i)  // appends with memos: splits up to the root
    s.append("A" + std::to_string(i * 7 % 8), i % 2 ? "text " + std::to_string(i) : "");
  for (std::size_t n : {300, 700, 1500, 3100}) s.note(4, std::string(n, 'g'));  // grows
  const std::pair<std::uint32_t, const char*> moves[] = {
      {1, "Z1"},   {2, "Z2"},   {5, "B5"},   {7, "Z7"},   {9, "C9"},   {11, "Z11"}, {13, "Z13"},
      {15, "A00"}, {17, "Z17"}, {19, "Z19"}, {21, "Z21"}, {23, "Z23"}, {25, "A01"}};
  for (const auto& [recno, name] : moves) s.rename(recno, name);  // pages empty out: merges
  for (std::uint32_t r : {3, 6, 8, 14, 22, 33}) s.mark(r, true);
  s.mark(8, false);
  s.note(6, "");  // a memo dropped from a deleted record
  s.pack();
  s.rename(2, "M2");
  s.append("NEW", "after the pack");
  s.mark(1, true);
  s.note(2, std::string(900, 'h'));
  s.note(2, std::string(2000, 'i'));
  s.rename(3, "A3");
  s.rename(4, "Z4");
  s.mark(1, false);
  s.rename(5, "AAA");
}

// The folder as `quorvel-db check` finds it and settles it before it checks: a pack left
// unfinished is finished or undone by the table's open, a count behind the records an
// append synced is taken up (settle_count), an index change ahead of its table write is put
// back by the index's open.
State reopen(const std::string& dir, std::string& problems) {
  WorkAreas areas;
  if (!areas.use(dir + "/PEOPLE.DBF", OpenMode::Shared)) {
    problems = "the table does not open";
    return {};
  }
  DbfTable& t = areas.current().table();
  t.settle_count();
  open_index(areas.current(), dir + "/NAMES.NTX");
  problems = check_table(dir + "/PEOPLE.DBF") + check_index(t, dir + "/NAMES.NTX");
  return read_state(t);
}

TEST(PowerLossSession, EveryPointReadsAsTheStateBeforeOrAfterTheChangeUnderWay) {
  Folder f;
  PowerLossRecorder recorder(f.dir.path());
  Session s(f, recorder);
  run_script(s);
  s.close();
  ASSERT_GE(s.acked.size(), 55u);

  // Just after each sync, and just before it, where most writes are still unsynced.
  std::vector<std::size_t> points = recorder.sync_points();
  for (std::size_t i = 0, n = points.size(); i < n; ++i) points.push_back(points[i] - 1);
  points.insert(points.end(), s.acked.begin(), s.acked.end());
  std::mt19937 rng(24);
  for (int i = 0; i < 150; ++i) points.push_back(rng() % (recorder.events() + 1));
  for (const std::size_t point : points) {
    const auto done = static_cast<std::size_t>(
        std::upper_bound(s.acked.begin(), s.acked.end(), point) - s.acked.begin());
    for (int draw = 0; draw < 3; ++draw) {
      test::TempDir out;
      recorder.build(point, rng, out.path());
      std::string problems;
      State got;
      try {
        got = reopen(out.path(), problems);
      } catch (const Fault& e) { problems = e.what(); }
      const std::string where =
          "at event " + std::to_string(point) + ", after change " + std::to_string(done);
      ASSERT_EQ(problems, "") << where;
      const bool old_or_new =
          got == s.states[done] || (done + 1 < s.states.size() && got == s.states[done + 1]);
      ASSERT_TRUE(old_or_new) << where << ": " << got.size() << " records";
    }
  }
}

}  // namespace
}  // namespace qv
