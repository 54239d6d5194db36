// Files the engine creates, with a symbolic link planted in the table's folder at every name
// it writes (the final names and the names of pack's steps): the link's target is never
// written, created or truncated, and the name ends up holding a file of its own. Also the
// mode and group a new file takes from the file it replaces (or, for a new index, from its
// table), whatever the umask.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "dbf_table.h"
#include "fault.h"
#include "index_order.h"
#include "os_fault_hook.h"
#include "table_pack.h"
#include "table_test_util.h"
#include "temp_dir.h"
#include "work_areas.h"

namespace qv {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// T.DBF (with memo fields) holding two records with memos.
void make_table(const std::string& p) {
  DbfTable::create(p, tt::sample_fields());
  auto t = DbfTable::open(p, OpenMode::Exclusive);
  for (const char* name : {"ANN", "BOB"}) {
    t->append_blank();
    t->replace(0, Value::character(name));
    t->replace(4, Value::memo(std::string("memo of ") + name));
  }
}

void build(const std::string& table, const std::string& index) {
  WorkAreas w;
  ASSERT_TRUE(w.use(table, OpenMode::Exclusive));
  build_index(w.current(), "NAME", index);
}

class PlantedLink : public ::testing::Test {
 protected:
  void TearDown() override { set_os_fault_hook(nullptr); }
  std::string file(const std::string& leaf) const { return dir_.file(leaf); }
  // A link at `leaf` in the table's folder to a file of the same name outside it, which
  // holds "victim" (or, `dangling`, does not exist).
  void plant(const std::string& leaf, bool dangling = false) {
    const std::string victim = outside_.file(leaf + "." + std::to_string(++planted_count_));
    if (!dangling) tt::write_all(victim, "victim");
    fs::create_symlink(victim, file(leaf));
    planted_.push_back({victim, dangling});
  }
  // Every planted link's target as it was.
  void expect_targets_untouched() const {
    for (const auto& [victim, dangling] : planted_) {
      if (dangling)
        EXPECT_FALSE(fs::exists(victim)) << victim;
      else
        EXPECT_EQ(tt::read_all(victim), "victim") << victim;
    }
  }
  // `leaf` is now a file of its own (or, `gone`, no name at all), not a link.
  void expect_own_file(const std::string& leaf, bool gone = false) const {
    const fs::file_status s = fs::symlink_status(file(leaf));
    if (gone)
      EXPECT_FALSE(fs::exists(s)) << leaf;
    else
      EXPECT_TRUE(fs::is_regular_file(s)) << leaf;
  }

  TempDir dir_, outside_;
  std::vector<std::pair<std::string, bool>> planted_;
  int planted_count_ = 0;
};

TEST_F(PlantedLink, CreateReplacesLinksAtTheTableAndMemoNames) {
  for (const bool dangling : {false, true}) {
    plant("T.DBF", dangling);
    plant("T.DBT", dangling);
    make_table(file("T.DBF"));
    expect_targets_untouched();
    expect_own_file("T.DBF");
    expect_own_file("T.DBT");
    auto t = DbfTable::open(file("T.DBF"), OpenMode::Shared);
    ASSERT_TRUE(t->load(2));
    EXPECT_EQ(t->field_value(4).text(), "memo of BOB");
    t.reset();
    for (const char* leaf : {"T.DBF", "T.DBT"}) fs::remove(file(leaf));
    planted_.clear();
  }
}

// A table with memo fields whose memo file is missing makes one at the first memo written:
// never through a link at its name.
TEST_F(PlantedLink, TheFirstMemoOfATableWithoutItsMemoFileDoesNotFollowALink) {
  DbfTable::create(file("T.DBF"), tt::sample_fields());
  fs::remove(file("T.DBT"));
  plant("T.DBT", true);
  auto t = DbfTable::open(file("T.DBF"), OpenMode::Exclusive);
  t->append_blank();
  EXPECT_THROW(t->replace(4, Value::memo("text")), Fault);
  expect_targets_untouched();
}

TEST_F(PlantedLink, AnIndexBuildReplacesALinkAtTheIndexName) {
  make_table(file("T.DBF"));
  for (const bool dangling : {false, true}) {
    plant("T.NTX", dangling);
    build(file("T.DBF"), file("T.NTX"));
    expect_targets_untouched();
    expect_own_file("T.NTX");
    fs::remove(file("T.NTX"));
    planted_.clear();
  }
}

// Pack and zap write their new pair under names of their own and rename them through the
// commit name: links at those names (also one that a removal left in place, as a link
// planted just after it would be) are replaced or never opened.
TEST_F(PlantedLink, PackAndZapWriteThroughNoLinkAtTheirStepNames) {
  for (const bool zap : {false, true})
    for (const std::string leaf : {"T.DBF.qvtmp", "T.DBT.qvtmp", "T.DBF.qvpack"}) {
      SCOPED_TRACE(leaf + (zap ? " zap" : " pack"));
      make_table(file("T.DBF"));
      {
        auto t = DbfTable::open(file("T.DBF"), OpenMode::Exclusive);
        ASSERT_TRUE(t);
        plant(leaf);  // once the table is open: a link at the commit name is not yet a commit
        // The removal of a leftover fails: the link stays for the rewrite to meet.
        set_os_fault_hook(
            [](OsOp op, const std::string&) { return op == OsOp::Remove ? EPERM : 0; });
        if (zap)
          t->zap();
        else
          t->pack();
      }
      set_os_fault_hook(nullptr);
      expect_targets_untouched();
      expect_own_file("T.DBF");
      expect_own_file("T.DBT");
      auto t = DbfTable::open(file("T.DBF"), OpenMode::Shared);
      ASSERT_TRUE(t);
      EXPECT_EQ(t->record_count(), zap ? 0u : 2u);
      t.reset();
      for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove(e.path());
      planted_.clear();
    }
}

// A link at the commit name (or beside it at the memo file's temporary name) is no pack cut
// short: an open leaves the table and its memo file as they are, and never takes the link
// for one of them.
TEST_F(PlantedLink, AnOpenTakesNoLinkAtACommitNameForARewriteToFinish) {
  for (const bool with_memo_link : {false, true}) {
    make_table(file("T.DBF"));
    plant("T.DBF.qvpack");
    if (with_memo_link) plant("T.DBT.qvtmp");
    auto t = DbfTable::open(file("T.DBF"), OpenMode::Shared);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->load(2));
    EXPECT_EQ(t->field_value(4).text(), "memo of BOB");
    t.reset();
    expect_own_file("T.DBF");
    expect_own_file("T.DBT");
    expect_targets_untouched();
    for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove(e.path());
    planted_.clear();
  }
}

// A table made and then opened by its name tells whether the open reached the files made:
// a link put at the table's or the memo file's name in between is found.
TEST_F(PlantedLink, AnOpenTellsWhetherItReachedTheTablesOwnFiles) {
  make_table(file("U.DBF"));
  for (const char* swapped : {"", "T.DBF", "T.DBT"}) {
    SCOPED_TRACE(swapped);
    make_table(file("T.DBF"));
    if (*swapped) {
      fs::remove(file(swapped));
      fs::create_symlink(file(std::string("U") + (swapped + 1)), file(swapped));
    }
    auto t = DbfTable::open(file("T.DBF"), OpenMode::Shared);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->opened_own_files(), !*swapped);
    t.reset();
    fs::remove(file("T.DBF"));
    fs::remove(file("T.DBT"));
  }
}

// --- modes and groups ----------------------------------------------------------------

mode_t mode_of(const std::string& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

gid_t group_of(const std::string& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_gid;
}

// The umask of the test's length.
class Umask {
 public:
  explicit Umask(mode_t m) : old_(::umask(m)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

// A group the user may give a file other than `than` (any, for root), or none.
std::optional<gid_t> another_group(gid_t than) {
  if (::geteuid() == 0) return than == 1 ? 2 : 1;
  std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)) + 1);
  groups.resize(
      static_cast<std::size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
  groups.push_back(::getegid());
  for (const gid_t g : groups)
    if (g != than) return g;
  return std::nullopt;
}

TEST_F(PlantedLink, ARebuiltIndexKeepsItsModeAndANewOneTakesItsTables) {
  const Umask mask(022);
  make_table(file("T.DBF"));
  build(file("T.DBF"), file("T.NTX"));
  ASSERT_EQ(::chmod(file("T.NTX").c_str(), 0664), 0);
  build(file("T.DBF"), file("T.NTX"));
  EXPECT_EQ(mode_of(file("T.NTX")), 0664u);

  ASSERT_EQ(::chmod(file("T.DBF").c_str(), 0660), 0);
  build(file("T.DBF"), file("NEW.NTX"));
  EXPECT_EQ(mode_of(file("NEW.NTX")), 0660u);
}

TEST_F(PlantedLink, PackKeepsTheModesOfTableAndMemoAndCreateOfTheFileItReplaces) {
  const Umask mask(022);
  make_table(file("T.DBF"));
  ASSERT_EQ(::chmod(file("T.DBF").c_str(), 0664), 0);
  ASSERT_EQ(::chmod(file("T.DBT").c_str(), 0660), 0);
  DbfTable::open(file("T.DBF"), OpenMode::Exclusive)->pack();
  EXPECT_EQ(mode_of(file("T.DBF")), 0664u);
  EXPECT_EQ(mode_of(file("T.DBT")), 0660u);
  make_table(file("T.DBF"));  // created again over the pair
  EXPECT_EQ(mode_of(file("T.DBF")), 0664u);
  EXPECT_EQ(mode_of(file("T.DBT")), 0660u);
  make_table(file("NEW.DBF"));
  EXPECT_EQ(mode_of(file("NEW.DBF")), 0644u);  // nothing replaced: the umask's

  // A table the user reaches through a link of their own: the packed table (a file now)
  // has the mode of the file packed.
  DbfTable::create(outside_.file("REAL.DBF"), tt::plain_fields());
  ASSERT_EQ(::chmod(outside_.file("REAL.DBF").c_str(), 0660), 0);
  fs::create_symlink(outside_.file("REAL.DBF"), file("L.DBF"));
  DbfTable::open(file("L.DBF"), OpenMode::Exclusive)->pack();
  expect_own_file("L.DBF");
  EXPECT_EQ(mode_of(file("L.DBF")), 0660u);
}

TEST_F(PlantedLink, NewFilesTakeTheGroupOfTheFileTheyReplace) {
  make_table(file("T.DBF"));
  const std::optional<gid_t> other = another_group(group_of(file("T.DBF")));
  if (!other) GTEST_SKIP() << "the user belongs to one group only";
  for (const char* leaf : {"T.DBF", "T.DBT"})
    ASSERT_EQ(::chown(file(leaf).c_str(), static_cast<uid_t>(-1), *other), 0);
  build(file("T.DBF"), file("T.NTX"));
  EXPECT_EQ(group_of(file("T.NTX")), *other);  // a new index: its table's
  DbfTable::open(file("T.DBF"), OpenMode::Exclusive)->pack();
  EXPECT_EQ(group_of(file("T.DBF")), *other);
  EXPECT_EQ(group_of(file("T.DBT")), *other);
}

}  // namespace
}  // namespace qv
