// Tests of the file layer's services to the code above it (what a name holds, listings, a
// whole file read, directories and work folders) and of the fault hook on opens and reads.
#include "os_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fault.h"
#include "new_file.h"
#include "os_fault_hook.h"
#include "os_path.h"
#include "table_file.h"
#include "temp_dir.h"
#include "work_folder.h"

namespace qv {
namespace {

class OsFilesTest : public ::testing::Test {
 protected:
  void TearDown() override { set_os_fault_hook(nullptr); }
  std::string file(const std::string& leaf) const { return tmp_.file(leaf); }
  static void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> n = list_directory(tmp_.path());
    std::sort(n.begin(), n.end());
    return n;
  }

  test::TempDir tmp_;
};

std::string fault_of(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Fault& f) { return f.what(); }
  return "no fault";
}

TEST_F(OsFilesTest, NamesTellWhatTheyHoldAndListingsLeaveOutTheDots) {
  put(file("T.DBF"), "12345");
  ASSERT_EQ(::mkdir(file("SUB").c_str(), 0777), 0);
  ASSERT_EQ(::symlink(file("T.DBF").c_str(), file("LINK").c_str()), 0);
  EXPECT_EQ(file_info(file("T.DBF")).kind, FileKind::Regular);
  EXPECT_EQ(file_info(file("T.DBF")).size, 5u);
  EXPECT_EQ(file_info(file("SUB")).kind, FileKind::Directory);
  EXPECT_EQ(file_info(file("LINK")).kind, FileKind::Regular);  // followed
  EXPECT_EQ(name_info(file("LINK")).kind, FileKind::Link);
  EXPECT_EQ(file_info(file("LINK")).identity, file_info(file("T.DBF")).identity);
  EXPECT_EQ(file_info(file("NONE")).kind, FileKind::Missing);
  EXPECT_TRUE(holds_own_file(file("T.DBF")));
  EXPECT_FALSE(holds_own_file(file("LINK")));
  EXPECT_EQ(file_size(file("T.DBF")), 5u);
  EXPECT_EQ(fault_of([&] { file_size(file("NONE")); }),
            file("NONE") + ": cannot stat: " + std::strerror(ENOENT));
  EXPECT_EQ(names(), (std::vector<std::string>{"LINK", "SUB", "T.DBF"}));
  EXPECT_FALSE(directory_names(file("NONE")));
  EXPECT_EQ(fault_of([&] { list_directory(file("NONE")); }),
            file("NONE") + ": cannot list the directory: " + std::strerror(ENOENT));
  EXPECT_TRUE(make_directory(file("NEW")));
  EXPECT_TRUE(make_directory(file("NEW")));  // there already
  EXPECT_FALSE(make_directory(file("NONE/NEW")));
  EXPECT_EQ(file_info(file("NEW")).kind, FileKind::Directory);
  EXPECT_EQ(read_whole_file(file("T.DBF")), "12345");
  EXPECT_FALSE(read_whole_file(file("NONE")));
  // A file whose size the system does not know ahead is read to its end all the same.
  EXPECT_NE(read_whole_file("/proc/self/mountinfo").value_or("").find(" / "), std::string::npos);
}

TEST_F(OsFilesTest, PathsSplitAndJoin) {
  EXPECT_EQ(file_name_of("/data/T.DBF"), "T.DBF");
  EXPECT_EQ(directory_of("/data/T.DBF"), "/data");
  EXPECT_EQ(directory_of("T.DBF"), ".");
  EXPECT_EQ(relative_path("/data/idx/A.NTX", "/data"), "idx/A.NTX");
  EXPECT_EQ(path_in("/data", "idx/A.NTX"), "/data/idx/A.NTX");
  EXPECT_EQ(path_in("/data", "/other/A.NTX"), "/other/A.NTX");
  EXPECT_EQ(absolute_path("/data/x/../T.DBF"), "/data/T.DBF");
}

// A hook set for every operation fails opens, reads, looks, listings and creations as the
// system would; one set for the changing operations only (the default) is never asked.
TEST_F(OsFilesTest, TheHookFailsOpensReadsAndTheServicesWhenSetForThem) {
  const std::string path = file("T.DBF");
  put(path, "ABCDEF");
  TableFile f = TableFile::open_existing(path, true);
  const struct {
    OsOp op;
    std::function<void()> run;
    std::string fault;
  } cases[] = {
      {OsOp::Open, [&] { TableFile::open_existing(path, true); }, path + ": cannot open: "},
      {OsOp::Open, [&] { TableFile::open_read_only(path); }, path + ": cannot open: "},
      {OsOp::Open, [&] { TableFile::open_own(path, false); }, path + ": cannot open: "},
      {OsOp::Read,
       [&] {
         char buf[6];
         f.read_at(0, buf, sizeof buf);
       },
       path + ": cannot read: "},
      {OsOp::Stat, [&] { f.size(); }, path + ": cannot stat: "},
      {OsOp::Stat, [&] { file_size(path); }, path + ": cannot stat: "},
      {OsOp::Create, [&] { NewFile made(path); }, path + ": cannot create: "},
      {OsOp::List, [&] { list_directory(tmp_.path()); },
       tmp_.path() + ": cannot list the directory: "},
  };
  for (const auto& c : cases) {
    std::vector<OsOp> asked;
    set_os_fault_hook(
        [&](OsOp op, const std::string&) {
          asked.push_back(op);
          return op == c.op ? EIO : 0;
        },
        kAllOsOps);
    EXPECT_EQ(fault_of(c.run), c.fault + std::strerror(EIO));
    EXPECT_NE(std::find(asked.begin(), asked.end(), c.op), asked.end());
    set_os_fault_hook([&](OsOp, const std::string&) { return EIO; });  // changing ops only
    if (c.op != OsOp::Create) { EXPECT_NO_THROW(c.run()); }
  }
  set_os_fault_hook([](OsOp, const std::string&) { return EIO; }, kAllOsOps);
  EXPECT_EQ(file_info(path).kind, FileKind::Missing);
  EXPECT_EQ(name_info(path).kind, FileKind::Missing);
  EXPECT_FALSE(directory_names(tmp_.path()));
  EXPECT_FALSE(read_whole_file(path));
  EXPECT_FALSE(make_directory(file("NEW")));
  EXPECT_THROW(WorkFolder(path, ".work-"), Fault);
  set_os_fault_hook(nullptr);
  EXPECT_EQ(names(), (std::vector<std::string>{"T.DBF"}));  // nothing made
}

// A live work folder is held and left alone by another's sweep; a dead one's (no hold, or
// its hold unlocked) is removed with its files; a folder goes with its owner.
TEST_F(OsFilesTest, WorkFoldersAreSweptOnlyWhenTheirOwnerIsGone) {
  const std::string table = file("T.DBF");
  ASSERT_EQ(::mkdir(file(".work-dead01").c_str(), 0777), 0);
  put(file(".work-dead01/T.DBF"), "half");
  ASSERT_EQ(::mkdir(file("target").c_str(), 0777), 0);
  ASSERT_EQ(::symlink(file("target").c_str(), file(".work-link01").c_str()), 0);
  {
    WorkFolder live(table, ".work-");
    EXPECT_EQ(directory_of(live.path()), tmp_.path());
    EXPECT_EQ(file_info(file(".work-dead01")).kind, FileKind::Missing);
    EXPECT_EQ(name_info(file(".work-link01")).kind, FileKind::Link);  // never followed
    put(live.path() + "/T.DBF", "being written");
    sweep_work_folders(tmp_.path(), ".work-");
    EXPECT_EQ(file_info(live.path() + "/T.DBF").kind, FileKind::Regular);
    WorkFolder second(table, ".work-");
    EXPECT_NE(second.path(), live.path());
    EXPECT_EQ(file_info(live.path()).kind, FileKind::Directory);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{".work-link01", "target"}));
}

}  // namespace
}  // namespace qv
