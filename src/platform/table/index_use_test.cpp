// An index written by another program used through a work area; two processes editing key
// fields and appending on one table at once; the field fast paths and the table check.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "dbf_field.h"
#include "expression.h"
#include "fault.h"
#include "index_order.h"
#include "ntx_index.h"
#include "record_context.h"
#include "table_check.h"
#include "table_context.h"
#include "table_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

using test::TempDir;

const std::string kFixtures = std::string(QUORVEL_FIXTURE_DIR) + "/xbase/";

TEST(OtherProgramsIndex, OpenedSoughtAndWalkedInOrder) {
  TempDir dir;
  for (const char* f : {"XBCUST.DBF", "XBCUST.DBT", "XBNAME.NTX"})
    std::filesystem::copy_file(kFixtures + f, dir.file(f));
  WorkAreas areas;
  ASSERT_TRUE(areas.use(dir.file("xbcust"), OpenMode::Shared));
  WorkArea& a = areas.current();
  open_index(a, dir.file("xbname"));
  EXPECT_EQ(index_key(a), "name");
  EXPECT_EQ(index_order(a)->key_type(), 'C');

  // Every record (deleted ones too) once, in NAME order. This writer does not keep equal
  // names in record-number order, so the walk is compared by names and as a set.
  std::vector<std::pair<std::string, std::uint32_t>> expected, walked;
  for (std::uint32_t r = 1; r <= a.record_count(); ++r) {
    a.go_to(r);
    expected.emplace_back(a.field("NAME").text(), r);
  }
  std::sort(expected.begin(), expected.end());
  for (a.go_top(); !a.eof(); a.skip()) walked.emplace_back(a.field("NAME").text(), a.recno());
  ASSERT_GT(expected.size(), 10u);
  EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; }));
  auto walked_set = walked;
  std::sort(walked_set.begin(), walked_set.end());
  EXPECT_EQ(walked_set, expected);
  // Backwards: the same walk reversed.
  std::vector<std::pair<std::string, std::uint32_t>> back;
  for (a.go_bottom(); !a.bof(); a.skip(-1)) back.emplace_back(a.field("NAME").text(), a.recno());
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, walked);

  // Seek the beginning of a name in the middle: the first entry in the walk that has it.
  const std::string prefix = expected[expected.size() / 2].first.substr(0, 3);
  ASSERT_TRUE(seek(a, Value::character(prefix), false));
  const auto first = std::find_if(walked.begin(), walked.end(), [&](const auto& e) {
    return e.first.compare(0, 3, prefix) == 0;
  });
  EXPECT_EQ(a.recno(), first->second);
  a.skip(-1);
  if (first != walked.begin()) { EXPECT_EQ(a.recno(), std::prev(first)->second); }
  EXPECT_FALSE(seek(a, Value::character("~~~"), false));
  EXPECT_TRUE(a.eof());
  EXPECT_EQ(check_index(a.table(), dir.file("XBNAME.NTX")), "");

  // An edit through the area keeps the other program's file matching the table.
  a.go_to(expected.front().second);
  ASSERT_TRUE(a.lock_record());
  a.replace("NAME", Value::character("ZZ LAST"));
  a.unlock();
  a.go_bottom();
  EXPECT_EQ(a.field("NAME").text().substr(0, 7), "ZZ LAST");
  EXPECT_EQ(check_index(a.table(), dir.file("XBNAME.NTX")), "");
  EXPECT_EQ(check_table(dir.file("XBCUST.DBF")), "");
}

// One station: for `seconds`, edits the key of random records under their lock and appends
// records with a key of their own. Exit status 0 when every step it took succeeded.
int station(const std::string& dir, unsigned seed, int seconds) {
  try {
    WorkAreas areas;
    if (!areas.use(dir + "/SHARED.DBF", OpenMode::Shared)) return 3;
    WorkArea& a = areas.current();
    open_index(a, dir + "/SHARED.NTX");
    std::mt19937 rng(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int appended = 0;
    while (std::chrono::steady_clock::now() < end) {
      const std::string key = "K" + std::to_string(rng() % 1000) + "-" + std::to_string(seed);
      if (rng() % 4 == 0 && appended < 150) {
        if (!areas.append_blank()) continue;  // append lock busy: try again
        a.replace("NAME", Value::character(key));
        a.unlock();
        ++appended;
      } else {
        a.go_to(static_cast<std::uint32_t>(1 + rng() % a.record_count()));
        if (!a.lock_record()) continue;  // the other station has it
        a.replace("NAME", Value::character(key));
        a.unlock();
      }
      if (rng() % 8 == 0) a.skip(static_cast<int>(rng() % 5) - 2);
    }
    return 0;
  } catch (const Fault& f) {
    std::fprintf(stderr, "station %u: %s\n", seed, f.message());
    return 1;
  }
}

TEST(SharedIndex, TwoProcessesEditingKeysAndAppendingLeaveAMatchingIndex) {
  TempDir dir;
  const std::string table = dir.file("SHARED.DBF");
  DbfTable::create(table, tt::plain_fields());
  {
    WorkAreas areas;
    ASSERT_TRUE(areas.use(table, OpenMode::Exclusive));
    for (int i = 0; i < 100; ++i) {
      areas.append_blank();
      areas.current().replace("NAME", Value::character("START" + std::to_string(i)));
    }
    build_index(areas.current(), "NAME", dir.file("SHARED.NTX"));
  }
  std::vector<pid_t> children;
  for (unsigned seed : {1u, 2u}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(station(dir.path(), seed, 2));
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    // Bounded: a station that has not ended well after its time is killed and fails the test.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > give_up) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "station " << pid;
  }
  auto t = DbfTable::open(table, OpenMode::Shared);
  ASSERT_TRUE(t);
  EXPECT_GT(t->record_count(), 100u);
  EXPECT_EQ(check_index(*t, dir.file("SHARED.NTX")), "");
  EXPECT_EQ(check_table(table), "");
}

// One station seeks while another moves keys and appends: each seek, one at a time or in a
// batch, finds the record that has the key now, and stands on it as the file holds it.
TEST(SharedIndex, SeeksFollowAnotherStationsChangesAndAppends) {
  TempDir dir;
  const std::string table = dir.file("SEEKS.DBF");
  DbfTable::create(table, tt::plain_fields());
  {
    WorkAreas areas;
    ASSERT_TRUE(areas.use(table, OpenMode::Exclusive));
    for (int i = 1; i <= 20; ++i) {
      areas.append_blank();
      areas.current().replace("NAME", Value::character("KEY" + std::to_string(i)));
    }
    build_index(areas.current(), "NAME", dir.file("SEEKS.NTX"));
  }
  WorkAreas reader_areas, writer_areas;
  ASSERT_TRUE(reader_areas.use(table, OpenMode::Shared));
  ASSERT_TRUE(writer_areas.use(table, OpenMode::Shared));
  WorkArea& reader = reader_areas.current();
  WorkArea& writer = writer_areas.current();
  open_index(reader, dir.file("SEEKS.NTX"));
  open_index(writer, dir.file("SEEKS.NTX"));
  const auto name = [](WorkArea& a) { return a.field("NAME").text(); };
  const auto batch = [&] {
    return seek_records(
        reader, {Value::character("KEY5"), Value::character("MOVED"), Value::character("KEY7")});
  };
  ASSERT_TRUE(seek(reader, Value::character("KEY5"), false));
  EXPECT_EQ(reader.table().recno(), 5u);
  EXPECT_EQ(batch(), (std::vector<std::uint32_t>{5, 0, 7}));

  writer.go_to(5);
  ASSERT_TRUE(writer.lock_record());
  writer.replace("NAME", Value::character("MOVED"));
  writer.unlock();
  ASSERT_TRUE(writer_areas.append_blank());
  writer.replace("NAME", Value::character("KEY5"));
  writer.unlock();

  ASSERT_TRUE(seek(reader, Value::character("KEY5"), false));
  EXPECT_EQ(reader.table().recno(), 21u);  // past the count the reader saw before
  EXPECT_EQ(name(reader), "KEY5        ");
  ASSERT_TRUE(seek(reader, Value::character("MOVED"), false));
  EXPECT_EQ(reader.table().recno(), 5u);
  EXPECT_EQ(name(reader), "MOVED       ");
  EXPECT_EQ(batch(), (std::vector<std::uint32_t>{21, 5, 7}));
}

// The fast paths give what field_value gives, for the forms numeric fields take in files.
TEST(FieldFastPaths, AgreeWithFieldValue) {
  TempDir dir;
  const std::string path = dir.file("N.DBF");
  DbfTable::create(path,
                   {{"NAME", 'C', 6, 0, 0}, {"AMOUNT", 'N', 10, 3, 0}, {"SINCE", 'D', 8, 0, 0}});
  const char* amounts[] = {"     1.250", "    -0.500", "          ", "  12345678", "1234567.89",
                           "   -.5    ", "  1e5     ", "  garbage ", "000000.001", "-000000000"};
  {
    auto t = DbfTable::open(path, OpenMode::Exclusive);
    for (std::size_t i = 0; i < std::size(amounts); ++i) t->append_blank();
  }
  // Raw bytes, as another program may write them.
  std::string bytes = tt::read_all(path);
  const std::size_t header =
      static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
  for (std::size_t i = 0; i < std::size(amounts); ++i)
    bytes.replace(header + i * 25 + 7, 10, amounts[i]);
  tt::write_all(path, bytes);

  WorkAreas areas;
  ASSERT_TRUE(areas.use(path));
  TableContext context(areas);
  for (std::uint32_t r = 1; r <= std::size(amounts); ++r) {
    SCOPED_TRACE(amounts[r - 1]);
    areas.current().go_to(r);
    for (int f = 0; f < 3; ++f) {
      const FieldRef ref{1, f};
      const Value v = areas.current().table().field_value(f);
      const FieldShape s = context.field_shape(ref);
      EXPECT_EQ(s.type, v.type());
      EXPECT_EQ(s.width, v.width());
      EXPECT_EQ(s.decimals, v.decimals());
      std::string scratch;
      if (v.is_text()) { EXPECT_EQ(context.field_text(ref, scratch), v.text()); }
      if (v.is_number()) { EXPECT_EQ(context.field_number(ref), v.number()); }
    }
  }
  // An expression over the table reads the same through either path.
  areas.current().go_to(1);
  const Expression e = Expression::compile("AMOUNT * 4 = 5 .AND. NAME = ''", context);
  EXPECT_TRUE(e.evaluate_condition());
}

TEST(TableCheck, NamesTheFirstProblem) {
  TempDir dir;
  const std::string path = dir.file("T.DBF");
  DbfTable::create(path, tt::sample_fields());
  {
    auto t = DbfTable::open(path, OpenMode::Exclusive);
    for (int i = 0; i < 3; ++i) {
      t->append_blank();
      t->replace(4, Value::memo("note " + std::to_string(i)));
    }
  }
  ASSERT_EQ(check_table(path), "");
  const std::string good = tt::read_all(path);
  const std::size_t header =
      static_cast<unsigned char>(good[8]) | (static_cast<unsigned char>(good[9]) << 8);
  const std::size_t length =
      static_cast<unsigned char>(good[10]) | (static_cast<unsigned char>(good[11]) << 8);
  const std::size_t memo_at = header + length + 1 + 12 + 8 + 8 + 1;  // record 2, NOTES
  struct Case {
    const char* name;
    std::string bytes;
    const char* expected;
  } cases[] = {
      {"count", std::string(good).replace(4, 1, "\x05"),
       "header counts 5 records, the file holds 3"},
      {"tail", good + "xy", "partial record"},
      {"flag", std::string(good).replace(header + length, 1, "X"), "record 2: deletion flag 0x58"},
      {"memo", std::string(good).replace(memo_at, 10, "      9999"),
       "record 2: field NOTES points at memo block 9999"},
      {"memo text", std::string(good).replace(memo_at, 10, "    abc   "),
       "record 2: field NOTES holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tt::write_all(path, c.bytes);
    const std::string problem = check_table(path);
    EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
    EXPECT_NE(problem.find(path), std::string::npos) << problem;
  }
}

// Other writers end the memo file right after the last memo's text: a final block shorter
// than a block is whole data, which check accepts as the reads do.
TEST(TableCheck, MemoFileEndingInAPartialBlockIsSound) {
  TempDir dir;
  const std::string path = dir.file("T.DBF");
  DbfTable::create(path, tt::sample_fields());
  {
    auto t = DbfTable::open(path, OpenMode::Exclusive);
    for (int i = 0; i < 3; ++i) {
      t->append_blank();
      t->replace(4, Value::memo("note " + std::to_string(i)));
    }
  }
  const std::string memo = dir.file("T.DBT");
  const auto size = std::filesystem::file_size(memo);
  ASSERT_EQ(size % 512, 0u);
  std::filesystem::resize_file(memo, size - 512 + 8);  // "note 2" and its two end marks
  EXPECT_EQ(check_table(path), "");
  auto t = DbfTable::open(path, OpenMode::Shared);
  ASSERT_TRUE(t->load(3));
  EXPECT_EQ(t->memo_text(4), "note 2");
}

TEST(IndexCheck, NamesAStaleOrMissingEntry) {
  TempDir dir;
  const std::string path = dir.file("T.DBF");
  DbfTable::create(path, tt::plain_fields());
  WorkAreas areas;
  ASSERT_TRUE(areas.use(path, OpenMode::Exclusive));
  for (const char* n : {"B", "A", "C"}) {
    areas.append_blank();
    areas.current().replace("NAME", Value::character(n));
  }
  build_index(areas.current(), "NAME", dir.file("T.NTX"));
  ASSERT_EQ(check_index(areas.current().table(), dir.file("T.NTX")), "");
  close_indexes(areas.current());
  // Changes made while the index is closed leave it behind the table.
  areas.current().go_to(2);
  areas.current().replace("NAME", Value::character("Z"));
  EXPECT_NE(check_index(areas.current().table(), dir.file("T.NTX"))
                .find("record 2: the index holds the key \"A\", the record gives \"Z\""),
            std::string::npos);
  areas.append_blank();
  areas.current().go_to(2);
  areas.current().replace("NAME", Value::character("A"));
  EXPECT_NE(check_index(areas.current().table(), dir.file("T.NTX")).find("record 4 is missing"),
            std::string::npos);
}

// The check works in groups of 64 records; a fault is found wherever it falls in a group,
// and the first problem in record order is the one named.
TEST(IndexCheck, NamesTheFirstProblemAcrossRecordGroups) {
  struct Case {
    std::vector<std::uint32_t> renamed;  // records whose key changes behind the index
    std::uint32_t appended;  // records added behind the index
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{1}, 0, "record 1: the index holds the key \"N1\""},
      {{63}, 0, "record 63: the index holds"},
      {{64}, 0, "record 64: the index holds"},
      {{200, 130}, 0, "record 130: the index holds"},
      {{}, 1, "record 201 is missing"},
      {{199}, 1, "record 199: the index holds"},  // before the missing one, in its group
      {{}, 0, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.file("T.DBF");
    DbfTable::create(path, tt::plain_fields());
    WorkAreas areas;
    ASSERT_TRUE(areas.use(path, OpenMode::Exclusive));
    for (int i = 1; i <= 200; ++i) {
      areas.append_blank();
      areas.current().replace("NAME", Value::character("N" + std::to_string(i)));
    }
    build_index(areas.current(), "NAME", dir.file("T.NTX"));
    close_indexes(areas.current());
    for (std::uint32_t r : c.renamed) {
      areas.current().go_to(r);
      areas.current().replace("NAME", Value::character("CHANGED"));
    }
    for (std::uint32_t i = 0; i < c.appended; ++i) areas.append_blank();
    const std::string problem = check_index(areas.current().table(), dir.file("T.NTX"));
    if (c.expected.empty())
      EXPECT_EQ(problem, "");
    else
      EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
  }
}

TEST(IndexCheck, NamesAnEntryTwiceOrPastTheTable) {
  for (const std::uint32_t extra : {2u, 9u}) {
    TempDir dir;
    const std::string path = dir.file("T.DBF");
    DbfTable::create(path, tt::plain_fields());
    WorkAreas areas;
    ASSERT_TRUE(areas.use(path, OpenMode::Exclusive));
    for (const char* n : {"B", "A", "C"}) {
      areas.append_blank();
      areas.current().replace("NAME", Value::character(n));
    }
    build_index(areas.current(), "NAME", dir.file("T.NTX"));
    close_indexes(areas.current());
    {
      NtxIndex index(dir.file("T.NTX"), NtxUse::Exclusive);
      ASSERT_EQ(index.insert("D", extra), ChangeResult::Done);
    }
    const std::string problem = check_index(areas.current().table(), dir.file("T.NTX"));
    const std::string expected = extra == 2
                                     ? "record 2 is in the index twice"
                                     : "an entry for record 9, which the table does not have";
    EXPECT_NE(problem.find(expected), std::string::npos) << problem;
  }
}

}  // namespace
}  // namespace qv
