/*
 * Checks which directory a desktop run uses for its data, given the XDG and home values as plain
 * strings, and how a missing directory path is created. The first test is a pure table and touches
 * no disk. The others run in a temporary directory which the fixture makes before a test and
 * removes after it.
 */
#include "platform/data_home.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

TEST(DataHomeTest, DesktopDataDirectoryFollowsTheXdgRule) {
  // An empty or relative XDG value counts as unset, so "relative/data" with "/home/u" gives
  // "/home/u/.local/share/pqdtool". With no absolute path in either value the result is the empty
  // string.
  struct Case {
    const char *xdgDataHome, *home, *expected;
  } cases[] = {
      {"/x/data", "/home/u", "/x/data/pqdtool"},
      {nullptr, "/home/u", "/home/u/.local/share/pqdtool"},
      {"", "/home/u", "/home/u/.local/share/pqdtool"},
      {"relative/data", "/home/u", "/home/u/.local/share/pqdtool"},  // the XDG rules ignore it
      {"/x/data", nullptr, "/x/data/pqdtool"},
      {nullptr, nullptr, ""},
      {nullptr, "relative-home", ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(desktopDataDirectory(c.xdgDataHome, c.home), c.expected)
        << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

class PrivateDirectoriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/pqd-datahome-XXXXXX";
    root_ = mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  static mode_t modeOf(const std::filesystem::path &path) {
    struct stat status {};
    stat(path.c_str(), &status);
    // Drops the file type bits but keeps setuid, setgid and sticky, so a stray special bit also
    // fails a comparison with 0700.
    return status.st_mode & 07777;
  }
  std::filesystem::path root_;
};

TEST_F(PrivateDirectoriesTest, MissingParentsAreMadeForTheOwnerOnlyAndAnExistingTreeIsKept) {
  std::filesystem::path data = root_ / "home" / ".local" / "share" / "pqdtool";
  ASSERT_EQ(makePrivateDirectories(data.string()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(data));
  EXPECT_EQ(modeOf(data), 0700u);
  EXPECT_EQ(modeOf(root_ / "home" / ".local"), 0700u);

  // The file is there to show that a second call on an existing tree succeeds, with or without a
  // trailing slash, and removes nothing.
  std::ofstream(data / "PQDTOOL.TEL") << "kept";
  EXPECT_EQ(makePrivateDirectories(data.string()), 0);
  EXPECT_EQ(makePrivateDirectories(data.string() + "/"), 0);
  EXPECT_TRUE(std::filesystem::exists(data / "PQDTOOL.TEL"));
}

TEST_F(PrivateDirectoriesTest, AFileInThePathIsReported) {
  std::ofstream(root_ / "share") << "not a directory";
  // A file as the last part gives the same error as a file in the middle. A bare mkdir would say
  // EEXIST for the first, which does not tell a file from a usable directory.
  EXPECT_EQ(makePrivateDirectories((root_ / "share").string()), ENOTDIR);
  EXPECT_EQ(makePrivateDirectories((root_ / "share" / "pqdtool").string()), ENOTDIR);
}

}  // namespace
