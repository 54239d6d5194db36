// Scratch directories: made fresh under their base, gone with what they hold, and a base
// that cannot hold one is an error rather than an empty path.
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

TEST(TempDir, IsFreshUnderItsBaseAndGoesWithEverythingInIt) {
  const TempDir base;
  std::string made;
  {
    const TempDir a("unit", base.path()), b("unit", base.path() + "/");
    made = a.path();
    EXPECT_NE(a.path(), b.path());
    EXPECT_EQ(fs::path(a.path()).parent_path(), fs::path(base.path()));
    EXPECT_TRUE(fs::is_empty(a.path()));
    EXPECT_EQ(a.file("X.DBF"), a.path() + "/X.DBF");
    fs::create_directory(a.file("SUB"));
    std::ofstream(a.file("SUB/X.DBF")) << "bytes";
  }
  EXPECT_FALSE(fs::exists(made));
  EXPECT_TRUE(fs::is_empty(base.path()));
}

TEST(TempDir, ABaseThatIsNoDirectoryIsAnError) {
  const TempDir base;
  std::ofstream(base.file("PLAIN")) << "not a directory";
  EXPECT_THROW(TempDir("unit", base.file("PLAIN")), std::runtime_error);
  EXPECT_THROW(TempDir("unit", base.file("MISSING")), std::runtime_error);
}

}  // namespace
}  // namespace qv::test
