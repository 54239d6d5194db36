// Tests of telling local-only locks from a mount table.
#include "lock_reach.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "table_test_util.h"
#include "temp_dir.h"

namespace qv {
namespace {

// Lines as Linux writes them, one per kind of mount.
constexpr std::string_view kMountinfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
    "40 22 0:41 / /srv/shared rw,relatime shared:20 - nfs4 files:/shared "
    "rw,vers=4.2,rsize=1048576,hard,proto=tcp,timeo=600,local_lock=none,addr=10.0.0.5\n"
    "41 22 0:42 / /srv/alone rw,relatime shared:21 - nfs files:/alone "
    "rw,vers=3,hard,nolock,proto=tcp,local_lock=all,addr=10.0.0.5\n"
    "42 22 0:43 / /srv/posix rw shared:22 - nfs4 files:/p rw,vers=4.1,local_lock=posix\n"
    "43 22 0:44 / /mnt/smb rw,relatime shared:23 - cifs //nas/data "
    "rw,vers=3.1.1,cache=strict,uid=0,nobrl,actimeo=1\n"
    "44 22 0:45 / /mnt/smblocks rw,relatime shared:24 - cifs //nas/data rw,vers=3.1.1,uid=0\n"
    "45 22 0:46 / /mnt/ssh rw,nosuid,nodev,relatime shared:25 - fuse.sshfs me@host:/d "
    "rw,user_id=0,group_id=0\n"
    "46 22 0:47 / /mnt/odd rw master:3 unbindable - nfs4 files:/odd rw,local_lock=flock\n";

// Each case picks its line of kMountinfo by device alone. Device 0:42 carries both nolock and
// local_lock=all, and the expected sign is the one local_sign tries first. Device 0:47 has two
// optional fields, which puts the separator at word 8 and shows that its place is not taken as
// fixed.
TEST(LockReach, TellsLocalOnlyLocksByTypeAndOption) {
  struct Case {
    unsigned major, minor;
    bool local_only;
    const char* file_system;
    const char* sign;
  };
  const Case cases[] = {
      {8, 1, false, "ext4", ""},
      {0, 41, false, "nfs4", ""},
      {0, 42, true, "nfs", "local_lock=all"},
      {0, 43, true, "nfs4", "local_lock=posix"},
      {0, 44, true, "cifs", "nobrl"},
      {0, 45, false, "cifs", ""},
      {0, 46, true, "fuse.sshfs", "locks kept by this machine"},
      {0, 47, false, "nfs4", ""},  // flock() locks local; byte-range locks still reach the server
      {0, 99, false, "", ""},  // a device not in the table
  };
  for (const Case& c : cases) {
    const LockReach r = lock_reach_in(kMountinfo, c.major, c.minor);
    EXPECT_EQ(r.local_only, c.local_only) << c.major << ":" << c.minor;
    EXPECT_EQ(r.file_system, c.file_system) << c.major << ":" << c.minor;
    EXPECT_EQ(r.sign, c.sign) << c.major << ":" << c.minor;
  }
  EXPECT_EQ(local_locks_warning(lock_reach_in(kMountinfo, 0, 42)),
            "locks stay on this machine (nfs, local_lock=all)");
  EXPECT_EQ(local_locks_warning(lock_reach_in(kMountinfo, 0, 41)), "");
}

// Three lines name device 0:60. The first says local_lock=all; the second has only five words, so
// it ends before any separator and changes nothing; the last says local_lock=none and replaces the
// first answer. The line "garbage" is too short to hold a device.
TEST(LockReach, TheMountOnTopOfTheDeviceCountsAndBrokenLinesAreSkipped) {
  const std::string text = std::string("50 1 0:60 / /a rw - nfs4 h:/a rw,local_lock=all\n") +
                           "garbage\n51 1 0:60 / /b\n" +
                           "52 1 0:60 / /b rw shared:1 - nfs4 h:/a rw,local_lock=none\n";
  EXPECT_FALSE(lock_reach_in(text, 0, 60).local_only);
  EXPECT_FALSE(lock_reach_in("", 0, 60).local_only);
}

TEST(LockReach, AFileIsLookedUpByItsDevice) {
  test::TempDir dir;
  const std::string table = dir.file("T.DBF");
  tt::write_all(table, "x");
  struct stat st {};
  ASSERT_EQ(::stat(table.c_str(), &st), 0);
  const std::string mountinfo = dir.file("mountinfo");
  // The line is made with the real device of the file, so the lookup must go through stat to match
  // it. It has no optional fields, so the separator is word 6, the earliest place it is looked
  // for.
  tt::write_all(mountinfo, "1 0 " + std::to_string(major(st.st_dev)) + ":" +
                               std::to_string(minor(st.st_dev)) +
                               " / / rw - cifs //nas/x rw,nobrl\n");
  set_mountinfo_path(mountinfo);
  const LockReach reach = lock_reach_of(table);
  // The path outlives this test, so it is put back before the checks; the last check needs the
  // real table.
  set_mountinfo_path("");
  EXPECT_TRUE(reach.local_only);
  // The status of a missing file cannot be read, so the default answer comes back before any table
  // is opened.
  EXPECT_FALSE(lock_reach_of(dir.file("MISSING.DBF")).local_only);
  EXPECT_FALSE(lock_reach_of(table).local_only);  // this machine's own temporary directory
}

}  // namespace
}  // namespace qv
