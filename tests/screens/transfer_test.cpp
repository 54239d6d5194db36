// transfer_test.cpp: F4: the transfer menu, copy to a new file by each scope (memos and
// deletion marks included), the name rules, the overwrite question, the refusals of an open
// target, Esc and faults that leave the old file as it was; append by field name, from the
// file itself, under another station's append lock, and stopped by Esc.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "append_batch.h"
#include "index_order.h"
#include "program_harness.h"
#include "sync_count.h"
#include "table_check.h"
#include "table_code_page.h"
#include "temp_dir.h"
#include "transfer_texts.h"
#include "work_areas.h"

namespace qv::screens {
namespace {

Value text(const std::string& s) { return Value::character(s); }
Value num(double n) { return Value::number(n, 5, 0); }

// Each record of a table as "NAME|QTY|NOTES" with a leading "*" when it is marked deleted
// (only the fields that the table has, trailing blanks cut).
std::vector<std::string> records_of(const std::string& path) {
  auto t = DbfTable::open(path, OpenMode::Shared);
  std::vector<std::string> out;
  for (std::uint32_t n = 1; t->load(n); ++n) {
    std::string r = t->deleted() ? "*" : "";
    for (int i = 0; i < t->field_count(); ++i) {
      std::string v = t->field_value(i).display_text();
      while (!v.empty() && v.back() == ' ') v.pop_back();
      while (!v.empty() && v.front() == ' ') v.erase(0, 1);
      r += (i ? "|" : "") + v;
    }
    out.push_back(r);
  }
  return out;
}

using Records = std::vector<std::string>;

class TransferTest : public ProgramTest {
 protected:
  // P.DBF: NAME C(12), QTY N(5), NOTES M; five records, the third marked deleted.
  void SetUp() override {
    std::vector<Row> rows;
    for (int i = 1; i <= 5; ++i)
      rows.push_back({{text("N" + std::to_string(i)), num(i),
                       Value::memo(i % 2 ? "memo " + std::to_string(i) : "")},
                      i == 3});
    table("P.DBF", {{"NAME", 'C', 12, 0, 0}, {"QTY", 'N', 5, 0, 0}, {"NOTES", 'M', 10, 0, 0}},
          rows);
  }
  // From the browse of P.DBF: F4, the copy, the name typed and Enter.
  Headless& copy_to(const std::string& name) {
    return h().keys({K_F4, K_ENTER}).type(name).keys({K_ENTER});
  }
  // The scope chosen by its first letter, then what it asks for.
  Headless& scope(char letter, const std::string& answer = "") {
    h().keys({letter});
    if (letter != 'A') h().type(answer).keys({K_ENTER});
    return h();
  }
  // The common ending: "Done <RETURN>", and the key that ends it.
  Headless& done() {
    return h()
        .then([](const Screen& s) { EXPECT_TRUE(shows(s, transfer_texts::kDone)); })
        .keys({K_ENTER});
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
  // No temporary file of a copy is left in the directory.
  void no_leftovers() const {
    for (const auto& e : std::filesystem::directory_iterator(path("")))
      EXPECT_NE(e.path().filename().string().rfind(".qv", 0), 0u) << e.path();
  }
};

TEST_F(TransferTest, MenuAndEscOrAbortLeaveTheScreenAsItWas) {
  browse_entry(3);
  std::string before;
  h().then([&](const Screen& s) { before = s.dump(); });
  h().keys({K_F4}).then([](const Screen& s) {
    EXPECT_EQ(s.ch(10, 27), 201);
    EXPECT_EQ(s.ch(14, 59), 188);
    EXPECT_TRUE(shows(s, transfer_texts::kMenuItems[0]));
    EXPECT_TRUE(shows(s, transfer_texts::kMenuItems[1]));
    EXPECT_TRUE(shows(s, transfer_texts::kMenuItems[2]));
  });
  h().keys({K_ESC}).then([&](const Screen& s) { EXPECT_EQ(s.dump(), before); });
  h().keys({K_F4, K_UP, K_ENTER}).then([&](const Screen& s) {
    EXPECT_EQ(s.dump(), before);
    EXPECT_EQ(s.bells(), 0);
  });
  EXPECT_FALSE(run());
}

TEST_F(TransferTest, CopyForTakesTheWholeFileWithMemosAndMarks) {
  browse_entry(3).keys({K_DOWN, K_DOWN, K_DOWN});
  copy_to("OUT").then([](const Screen& s) {
    EXPECT_TRUE(shows(s, transfer_texts::kCopyTitle));
    EXPECT_TRUE(shows(s, transfer_texts::kEscAborts));
    EXPECT_TRUE(shows(s, transfer_texts::kCopyScopeTitle));
    EXPECT_EQ(s.text(12, 29, 22), "FOR  WHILE  NEXT  ALL ");
  });
  scope('F', "QTY > 2 .OR. QTY = 1").then([](const Screen& s) {
    EXPECT_EQ(s.text(14, 32, 16), "Enter condition:");
    EXPECT_EQ(s.text(22, 29, 22), "      4 Records copied");
  });
  done().then([&](const Screen& s) {
    EXPECT_EQ(s.text(24, 48, 7), "      4");  // back on the record of F4
    EXPECT_EQ(records_of(path("OUT.dbf")),
              (Records{"N1|1|memo 1", "*N3|3|memo 3", "N4|4|", "N5|5|memo 5"}));
    EXPECT_TRUE(exists("OUT.dbt"));
  });
  EXPECT_FALSE(run());
  no_leftovers();
}

// A copy of 1,000 records with memos into a new file: its work file is synced as a whole, a
// block at a time, never record by record; after a power loss at any point the name holds
// nothing or the whole copy, which checks clean, and the whole copy once "Done" is shown.
TEST_F(TransferTest, ACopyIsSyncedAsAWholeAndEveryPowerLossLeavesNothingOrAll) {
  constexpr int kRecords = 1000;
  std::vector<Row> rows;
  for (int i = 1; i <= kRecords; ++i)
    rows.push_back(
        {{text("N" + std::to_string(i)), num(i), Value::memo("memo " + std::to_string(i))},
         i % 7 == 0});
  table("P.DBF", {{"NAME", 'C', 12, 0, 0}, {"QTY", 'N', 5, 0, 0}, {"NOTES", 'M', 10, 0, 0}}, rows);
  const Records copied = records_of(path("P.DBF"));
  std::string folder = path("");
  folder.pop_back();  // no '/' at the end
  PowerLossRecorder recorder(folder);  // knows the files by the paths written: OUT's typed whole
  SyncCount syncs;
  std::size_t done_at = 0;
  browse_entry(3);
  copy_to(path("OUT"));
  scope('A').then([&](const Screen& s) {
    EXPECT_TRUE(shows(s, transfer_texts::kDone));
    done_at = recorder.events();
    EXPECT_LT(syncs.of(".qvcopy-"), kRecords / 50);
  });
  h().keys({K_ENTER});
  EXPECT_FALSE(run());
  ASSERT_GT(done_at, 0u);

  std::mt19937 rng(4);
  for (const std::size_t point : power_loss_points(recorder, rng, done_at)) {
    test::TempDir out;
    recorder.build(point, rng, out.path());
    const std::string where = "at event " + std::to_string(point);
    if (!std::filesystem::exists(out.file("OUT.dbf"))) {
      ASSERT_LT(point, done_at) << where;
      continue;
    }
    ASSERT_EQ(check_table(out.file("OUT.dbf")), "") << where;
    ASSERT_TRUE(records_of(out.file("OUT.dbf")) == copied) << where;
  }
}

TEST_F(TransferTest, WhileNextAndAllByScope) {
  struct Case {
    std::vector<int> moves;  // from record 1
    char scope;
    std::string answer;
    Records copied;
  };
  const Case cases[] = {
      {{K_DOWN}, 'W', "QTY < 4", {"N2|2|", "*N3|3|memo 3"}},
      {{K_DOWN}, 'W', "QTY > 4", {}},  // false for the current record
      {{K_DOWN, K_DOWN}, 'N', "5", {"*N3|3|memo 3", "N4|4|", "N5|5|memo 5"}},  // past the end
      {{}, 'N', "0", {}},
      {{K_DOWN}, 'A', "", {"N1|1|memo 1", "N2|2|", "*N3|3|memo 3", "N4|4|", "N5|5|memo 5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.scope) + " " + c.answer);
    std::filesystem::remove(path("OUT.dbf"));
    browse_entry(3).keys(c.moves);
    copy_to("OUT");
    scope(c.scope, c.answer);
    done();
    EXPECT_FALSE(run());
    EXPECT_EQ(records_of(path("OUT.dbf")), c.copied);
  }
}

TEST_F(TransferTest, CopyFollowsTheIndexOrder) {
  {
    WorkAreas areas;
    ASSERT_TRUE(areas.use(path("P.DBF"), OpenMode::Exclusive));
    build_index(areas.current(), "-QTY", path("P.NTX"));
  }
  past_title();
  choose(3);
  edit_mode();
  h().keys({K_ENTER, K_ENTER});
  copy_to("OUT");
  scope('F', "QTY > 3");
  done();
  EXPECT_FALSE(run());
  EXPECT_EQ(records_of(path("OUT.dbf")), (Records{"N5|5|memo 5", "N4|4|"}));
}

TEST_F(TransferTest, NameWithAPeriodCannotBeLeft) {
  browse_entry(3);
  h().keys({K_F4, K_ENTER}).type("OUT.DBF").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.cursor_row(), 8);
    EXPECT_TRUE(shows(s, transfer_texts::kCopyNameHelp));
    EXPECT_TRUE(shows(s, transfer_texts::kCopyBlankAborts));
    EXPECT_FALSE(s.contains("Condition"));
  });
  h().keys({K_BS, K_BS, K_BS, K_BS, K_ENTER});
  scope('A');
  done();
  EXPECT_FALSE(run());
  EXPECT_EQ(records_of(path("OUT.dbf")).size(), 5u);
}

TEST_F(TransferTest, OverwriteQuestion) {
  table("OLD.DBF", {{"X", 'C', 3, 0, 0}}, {{{text("old")}}});
  browse_entry(4);  // P.DBF follows OLD.DBF in the list
  copy_to("old").then([](const Screen& s) {
    const PlacedText& question = transfer_texts::kCopyOverwrite;
    EXPECT_TRUE(shows(s, question.row, question.col, "old.dbf" + std::string(question.text)));
    EXPECT_TRUE(shows(s, transfer_texts::kCopyOverwriteYes));
    EXPECT_TRUE(shows(s, transfer_texts::kCopyOverwriteNo));
    EXPECT_EQ(s.bells(), 1);
  });
  // No: the lower part is cleared and the name asked again.
  h().keys({K_RIGHT, K_ENTER}).then([](const Screen& s) {
    EXPECT_FALSE(s.contains("already exists"));
    EXPECT_TRUE(shows(s, transfer_texts::kCopyTo));
    EXPECT_TRUE(shows(s, transfer_texts::kCopyTitle));
  });
  // Esc at the question ends the command; the old file is untouched.
  h().type("OLD").keys({K_ENTER, K_ESC}).then([&](const Screen& s) {
    EXPECT_FALSE(s.contains("Copy to"));
    EXPECT_EQ(records_of(path("OLD.DBF")), (Records{"old"}));
  });
  copy_to("OLD").keys({K_ENTER});  // Yes
  scope('N', "2");
  done();
  EXPECT_FALSE(run());
  EXPECT_EQ(records_of(path("OLD.DBF")), (Records{"N1|1|memo 1", "N2|2|"}));
  EXPECT_FALSE(exists("old.dbf"));  // replaced in place, under its own name
}

TEST_F(TransferTest, AFileOpenInAWorkAreaIsNotReplaced) {
  browse_entry(3);
  copy_to("p").then([](const Screen& s) {
    using namespace transfer_texts;
    EXPECT_TRUE(shows(s, kNameRefusedRow, kCopyMessageCol, "p.dbf" + std::string(kCopyInUse)));
    EXPECT_TRUE(shows(s, kNameRefusedRow + 1, kCopyMessageCol, kNameContinue));
    EXPECT_EQ(s.wait_limit_ms(), 10000);
  });
  h().time_out().then([](const Screen& s) {
    EXPECT_FALSE(s.contains("in use"));
    EXPECT_EQ(s.cursor_row(), 8);
  });
  h().keys({K_ESC});
  EXPECT_FALSE(run());
  EXPECT_EQ(records_of(path("P.DBF")).size(), 5u);
}

TEST_F(TransferTest, AFileAnotherProgramHasOpenIsNotReplaced) {
  table("OTHER.DBF", {{"X", 'C', 3, 0, 0}}, {{{text("abc")}}});
  auto other = DbfTable::open(path("OTHER.DBF"), OpenMode::Shared);
  browse_entry(4);
  copy_to("OTHER").then([](const Screen& s) { EXPECT_TRUE(s.contains("is in use.")); });
  h().keys({K_ENTER, K_ESC});
  EXPECT_FALSE(run());
  EXPECT_EQ(records_of(path("OTHER.DBF")), (Records{"abc"}));
}

// Esc at the scope, at the condition or at the count: no file made, none replaced.
TEST_F(TransferTest, EscAtAnyQuestionCreatesAndReplacesNothing) {
  table("OLD.DBF", {{"X", 'C', 3, 0, 0}}, {{{text("old")}}});
  const std::vector<std::vector<int>> escapes = {{K_ESC}, {'F', K_ESC}, {'W', K_ESC}, {'N', K_ESC}};
  for (const std::string name : {"NEW", "OLD"})
    for (const auto& keys : escapes) {
      browse_entry(4);
      copy_to(name);
      if (name == "OLD") h().keys({K_ENTER});  // Yes
      h().keys(keys).then([](const Screen& s) {
        EXPECT_FALSE(s.contains("Done"));
        EXPECT_FALSE(s.contains("Copy to"));
      });
      EXPECT_FALSE(run());
      EXPECT_FALSE(exists("NEW.dbf"));
      EXPECT_EQ(records_of(path("OLD.DBF")), (Records{"old"}));
    }
  no_leftovers();
}

TEST_F(TransferTest, ACopyThatFaultsLeavesTheOldFile) {
  table("OLD.DBF", {{"X", 'C', 3, 0, 0}}, {{{text("old")}}});
  browse_entry(4);
  copy_to("OLD").keys({K_ENTER});
  // Accepted on record 1, then a division by zero at record 3.
  scope('F', "100 / (QTY - 3) > 0").then([](const Screen& s) {
    EXPECT_TRUE(s.row(0).find("Division by zero") != std::string::npos) << s.dump();
  });
  h().keys({K_ENTER});
  EXPECT_FALSE(run());
  EXPECT_EQ(records_of(path("OLD.DBF")), (Records{"old"}));
  no_leftovers();
}

// Links planted at the target's names and at the names the copy used for its work files
// (which held the process id): the copy replaces the target's links with files of its own
// and writes through none.
TEST_F(TransferTest, ACopyWritesThroughNoLinkAtTheTargetOrItsWorkFiles) {
  const std::string work = ".qvcopy" + std::to_string(::getpid());
  std::vector<std::string> victims;
  browse_entry(3).then([&](const Screen&) {  // planted once the file list is read
    for (const std::string& leaf :
         std::vector<std::string>{"OUT.dbf", "OUT.dbt", work + ".dbf", work + ".dbt"})
      victims.push_back(plant_link(leaf));
  });
  copy_to("OUT").keys({K_ENTER});  // Overwrite: Yes
  scope('A');
  done();
  EXPECT_FALSE(run());
  for (const std::string& v : victims) EXPECT_EQ(contents(v), "victim") << v;
  for (const char* leaf : {"OUT.dbf", "OUT.dbt"})
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path(leaf))));
  EXPECT_EQ(records_of(path("OUT.dbf")).size(), 5u);
}

// A copy over a file takes that file's mode, whatever the umask.
TEST_F(TransferTest, ACopyOverAFileKeepsItsMode) {
  table("OLD.DBF", {{"X", 'C', 3, 0, 0}}, {{{text("old")}}});
  ASSERT_EQ(::chmod(path("OLD.DBF").c_str(), 0664), 0);
  const mode_t mask = ::umask(022);
  browse_entry(4);
  copy_to("OLD").keys({K_ENTER});  // Overwrite: Yes
  scope('A');
  done();
  EXPECT_FALSE(run());
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(path("OLD.DBF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  EXPECT_EQ(records_of(path("OLD.DBF")).size(), 5u);
}

// A copy reads as its source does: the source's .cpg goes with it, and a .cpg the target's
// name had (another table's) is removed rather than left to say how the copy reads.
TEST_F(TransferTest, ACopyTakesTheSourcesCpg) {
  std::ofstream(path("P.cpg")) << "UTF-8\n";
  browse_entry(3);
  copy_to("NEW");
  scope('A');
  done();
  EXPECT_FALSE(run());
  EXPECT_EQ(contents(path("NEW.cpg")), "UTF-8");
  EXPECT_EQ(table_encoding(path("NEW.DBF"), 0).code_page, 65001);
}

TEST_F(TransferTest, ACopyOverATableWithACpgDropsIt) {
  table("OLD.DBF", {{"X", 'C', 3, 0, 0}}, {{{text("old")}}});
  std::ofstream(path("OLD.CPG")) << "1251";
  browse_entry(4);
  copy_to("OLD").keys({K_ENTER});  // Overwrite: Yes
  scope('A');
  done();
  EXPECT_FALSE(run());
  EXPECT_FALSE(exists("OLD.CPG"));
  EXPECT_EQ(table_encoding(path("OLD.DBF"), 0).code_page, 437);
  no_leftovers();
}

TEST_F(ProgramTest, EscStopsACopyAndLeavesNoFile) {
  names_table("A.DBF", 3000);
  browse_entry(3);
  h().keys({K_F4, K_ENTER}).type("BIG").keys({K_ENTER, 'A', K_ESC}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, transfer_texts::kCopyStopped));
  });
  h().keys({K_ENTER});
  EXPECT_FALSE(run());
  EXPECT_FALSE(std::filesystem::exists(path("BIG.dbf")));
  for (const auto& e : std::filesystem::directory_iterator(path("")))
    EXPECT_NE(e.path().filename().string().rfind(".qv", 0), 0u);
}

class AppendTest : public TransferTest {
 protected:
  // From the browse of P.DBF: F4, the append, the name typed and Enter.
  Headless& append_from(const std::string& name) {
    return h().keys({K_F4, K_DOWN, K_ENTER}).type(name).keys({K_ENTER});
  }
};

TEST_F(AppendTest, FieldsByNameMarksAndMemos) {
  // S.DBF: A, QTY, NOTES, NAME (B C D in the design's example: QTY, NOTES, NAME shared).
  table("S.DBF",
        {{"A", 'C', 3, 0, 0},
         {"QTY", 'N', 5, 0, 0},
         {"NOTES", 'M', 10, 0, 0},
         {"NAME", 'C', 5, 0, 0}},
        {{{text("a"), num(7), Value::memo("from S"), text("S1")}, true},
         {{text("b"), num(8), Value::memo(""), text("S2")}}});
  browse_entry(3).keys({K_DOWN});
  append_from("s").then([](const Screen& s) {
    EXPECT_TRUE(shows(s, transfer_texts::kAppendTitle));
    EXPECT_TRUE(shows(s, transfer_texts::kAppendFrom));
    EXPECT_TRUE(shows(s, transfer_texts::kAppendBlankAborts));
    EXPECT_TRUE(shows(s, transfer_texts::kAppendScopeTitle));
    EXPECT_EQ(s.text(12, 29, 8), "FOR  ALL");
  });
  h().keys({'A'}).then(
      [](const Screen& s) { EXPECT_EQ(s.text(17, 29, 24), "      2 Records appended"); });
  done().then([](const Screen& s) { EXPECT_EQ(s.text(24, 48, 15), "      2/      7"); });
  EXPECT_FALSE(run());
  const Records r = records_of(path("P.DBF"));
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[5], "*S1|7|from S");
  EXPECT_EQ(r[6], "S2|8|");
}

TEST_F(AppendTest, MissingNameIsAskedAgainAndForTakesTheSourcesFields) {
  table("S.DBF", {{"A", 'C', 3, 0, 0}, {"NAME", 'C', 5, 0, 0}},
        {{{text("x"), text("S1")}}, {{text("y"), text("S2")}}, {{text("x"), text("S3")}}});
  browse_entry(3);
  append_from("NONE").then([](const Screen& s) {
    using namespace transfer_texts;
    EXPECT_TRUE(
        shows(s, kNameRefusedRow, kAppendMessageCol, "NONE.dbf" + std::string(kAppendNoFile)));
    EXPECT_TRUE(shows(s, kNameRefusedRow + 1, kAppendMessageCol, kNameContinue));
    EXPECT_EQ(s.wait_limit_ms(), 10000);
  });
  h().time_out().type("S").keys({K_ENTER, 'F'}).then([](const Screen& s) {
    EXPECT_EQ(s.text(14, 32, 17), "Enter condition: ");
  });
  // QTY is a field of the current file only: refused, since the condition reads the source.
  h().type("QTY > 1").keys({K_ENTER}).then(
      [](const Screen& s) { EXPECT_TRUE(s.contains(" Invalid entry ")); });
  h().keys({K_ENTER}).type("A = 'x'").keys({K_ENTER}).then(
      [](const Screen& s) { EXPECT_EQ(s.text(17, 29, 7), "      2"); });
  done();
  EXPECT_FALSE(run());
  const Records r = records_of(path("P.DBF"));
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[5], "S1|0|");
  EXPECT_EQ(r[6], "S3|0|");
}

TEST_F(AppendTest, FromTheFileItselfTakesOnlyTheRecordsItHad) {
  browse_entry(3);
  append_from("P");
  h().keys({'A'});
  done();
  EXPECT_FALSE(run());
  const Records r = records_of(path("P.DBF"));
  ASSERT_EQ(r.size(), 10u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(r[i + 5], r[i]);
}

TEST_F(AppendTest, EmptySourceAppendsNothingAndDrawsNoCount) {
  table("E.DBF", {{"NAME", 'C', 5, 0, 0}}, {});
  browse_entry(3);
  append_from("E");
  h().keys({'A'}).then([](const Screen& s) {
    EXPECT_EQ(s.text(17, 29, 24), "        Records appended");
    EXPECT_TRUE(s.contains("Done <RETURN>"));
  });
  h().keys({K_ENTER});
  EXPECT_FALSE(run());
  EXPECT_EQ(records_of(path("P.DBF")).size(), 5u);
}

// The append holds the append lock of P.DBF from its first record to its last: another
// station trying for it in the middle is refused, and every record comes over.
TEST_F(AppendTest, AppendHoldsTheAppendLockThroughout) {
  table("S.DBF", {{"NAME", 'C', 5, 0, 0}},
        {{{text("S1")}}, {{text("S2")}}, {{text("S3")}}, {{text("S4")}}});
  const int fd = ::open(path("P.DBF").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  int calls = 0;
  int refused = 0;
  program().functions.add("STATION", [&](std::span<CallArg>) {
    if (++calls == 4) {  // once for the check, then one per record
      struct flock l {};
      l.l_type = F_WRLCK;
      l.l_whence = SEEK_SET;
      l.l_start = 1000000000;
      l.l_len = 1;
      if (::fcntl(fd, F_OFD_SETLK, &l) != 0) ++refused;
    }
    return Value::logical(true);
  });
  browse_entry(3);
  append_from("S");
  h().keys({'F'}).type("STATION()").keys({K_ENTER}).then([](const Screen& s) {
    EXPECT_EQ(s.text(17, 29, 7), "      4");
  });
  done();
  EXPECT_FALSE(run());
  ::close(fd);
  EXPECT_EQ(refused, 1);
  const Records r = records_of(path("P.DBF"));
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[8], "S4|0|");
}

// The browse in the order of an index on NAME: an append of more records than a block of
// the batch leaves every one of them in the index under its key.
TEST_F(AppendTest, IntoAnIndexedFileEveryRecordIsInTheIndex) {
  constexpr int kRows = 70000;
  static_assert(AppendBatch::kObservedBlockRecords < kRows, "more records than one block");
  std::vector<Row> rows;
  for (int i = 1; i <= kRows; ++i) rows.push_back({{text("S" + std::to_string(i * 7919 % kRows))}});
  table("S.DBF", {{"NAME", 'C', 6, 0, 0}}, rows);
  {
    WorkAreas areas;
    ASSERT_TRUE(areas.use(path("P.DBF"), OpenMode::Exclusive));
    build_index(areas.current(), "NAME", path("P.NTX"));
  }
  past_title();
  choose(3);
  edit_mode();
  h().keys({K_ENTER, K_ENTER});  // Yes, P.NTX
  append_from("S");
  h().keys({'A'}).then(
      [](const Screen& s) { EXPECT_EQ(s.text(17, 29, 24), "  70000 Records appended"); });
  done();
  EXPECT_FALSE(run());
  WorkAreas areas;
  ASSERT_TRUE(areas.use(path("P.DBF"), OpenMode::Shared));
  EXPECT_EQ(areas.current().table().record_count(), 70005u);
  EXPECT_EQ(check_index(areas.current().table(), path("P.NTX")), "");
}

// Another station holds the append lock when the append begins: nothing comes over.
TEST_F(AppendTest, AppendLockHeldByAnotherAppendsNothing) {
  table("S.DBF", {{"NAME", 'C', 5, 0, 0}}, {{{text("S1")}}, {{text("S2")}}});
  const int fd = ::open(path("P.DBF").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  struct flock l {};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  l.l_start = 1000000000;
  l.l_len = 1;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &l), 0);
  browse_entry(3);
  append_from("S");
  h().keys({'A'}).then([](const Screen& s) {
    EXPECT_TRUE(shows(s, transfer_texts::kAppendLocked, "0 records appended."));
  });
  done();
  EXPECT_FALSE(run());
  ::close(fd);
  EXPECT_EQ(records_of(path("P.DBF")).size(), 5u);
}

TEST_F(ProgramTest, EscStopsAnAppendThatKeepsWhatItAppended) {
  names_table("A.DBF", 2);
  names_table("BIG.DBF", 3000);
  browse_entry(3);
  h().keys({K_F4, K_DOWN, K_ENTER}).type("BIG").keys({K_ENTER, 'A', K_ESC});
  std::string said;
  h().then([&](const Screen& s) { said = s.text(20, 11, 40); });
  h().keys({K_ENTER});
  EXPECT_FALSE(run());
  auto t = DbfTable::open(path("A.DBF"), OpenMode::Shared);
  const std::uint32_t appended = t->record_count() - 2;
  EXPECT_GT(appended, 0u);
  EXPECT_LT(appended, 3000u);
  EXPECT_EQ(said.substr(0, 9 + std::to_string(appended).size()),
            "Stopped: " + std::to_string(appended));
}

// A copy into a folder that does not exist: the error names the file typed, no work file.
TEST_F(TransferTest, ACopyThatCannotCreateNamesTheFileTyped) {
  browse_entry(3);
  copy_to("/nonexist/dir/x");
  scope('A').then([](const Screen& s) {
    EXPECT_NE(s.row(0).find("/nonexist/dir/x.dbf: cannot create"), std::string::npos) << s.dump();
    EXPECT_EQ(s.row(0).find(".qv"), std::string::npos) << s.dump();
  });
  h().keys({K_ENTER});
  EXPECT_FALSE(run());
}

// Values too large for QTY N(5): those records are skipped and counted, the others appended,
// and the browse is back on the record the command started on.
TEST_F(AppendTest, RecordsThatDoNotFitAreSkippedAndCounted) {
  table("S.DBF", {{"NAME", 'C', 5, 0, 0}, {"QTY", 'N', 9, 0, 0}},
        {{{text("S1"), Value::number(1, 9, 0)}},
         {{text("S2"), Value::number(99999999, 9, 0)}},
         {{text("S3"), Value::number(3, 9, 0)}},
         {{text("S4"), Value::number(-123456, 9, 0)}}});
  browse_entry(3).keys({K_DOWN});
  append_from("S");
  h().keys({'A'}).then([](const Screen& s) {
    EXPECT_EQ(s.text(17, 29, 24), "      2 Records appended");
    EXPECT_TRUE(
        shows(s, transfer_texts::kAppendSkipped, "2 records not appended: QTY does not fit N(5)"))
        << s.dump();
  });
  done().then(
      [](const Screen& s) { EXPECT_EQ(s.text(24, 48, 15), "      2/      7") << s.dump(); });
  EXPECT_FALSE(run());
  const Records r = records_of(path("P.DBF"));
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[5], "S1|1|");
  EXPECT_EQ(r[6], "S3|3|");
}

}  // namespace
}  // namespace qv::screens
