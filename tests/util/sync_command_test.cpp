// pqdutil sync as a user runs it: its usage, the lock, the dry run, and a
// first sync that puts the data set into a vdir.
#include "platform/data_lock.h"
#include "tests/util/util_fixture.h"

namespace utiltest {
namespace {

using storetest::endRecord;
using storetest::join;
using storetest::markFile;
using storetest::records;

class SyncCommandTest : public UtilTest {
 public:
  void SetUp() override {
    UtilTest::SetUp();
    vdir = root / "contacts";
    std::filesystem::create_directory(vdir);
    put("PQDTOOL.TEL", join({records({"BAKER|2", "ADAMS|1"}), endRecord()}));
    put("PQDTOOL.TMK", markFile({2, 1}));
  }
  std::filesystem::path vdir;
};

TEST_F(SyncCommandTest, BadUsageIsRefusedWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    const char *says;
  };
  const Case cases[] = {
      {{"sync", "--vdir", "x"}, "MODE is required"},
      {{"sync", "telephone"}, "--vdir is required"},
      {{"sync", "memo", "--vdir", "x"}, "unknown mode 'memo'"},
      {{"--secret", "sync", "telephone", "--vdir", "x"}, "the secret area is never synced"},
  };
  for (const Case &c : cases) {
    Outcome run = pqdutil(c.args);
    EXPECT_EQ(run.code, 2) << c.says;
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  Outcome missing = pqdutil({"sync", "telephone", "--vdir", (root / "none").string()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("none: no such folder"), std::string::npos) << missing.err;
}

TEST_F(SyncCommandTest, AHeldDataDirectoryIsLeftAloneButADryRunReadsIt) {
  int holder = 0;
  ASSERT_EQ(dataLockTakeRun(data.c_str(), &holder), 0);
  const auto before = files(data);
  Outcome refused = pqdutil({"sync", "telephone", "--vdir", vdir.string()});
  EXPECT_EQ(refused.code, 3) << refused.err;
  Outcome dry = pqdutil({"sync", "telephone", "--vdir", vdir.string(), "--dry-run"});
  dataLockReleaseRun();
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(dry.out,
            "to the vdir: new ADAMS\nto the vdir: new BAKER\n"
            "telephone: to the vdir 2 new, 0 changed, 0 deleted; to the organizer 0 new, 0 changed, 0 deleted; 0 "
            "conflicts (dry run: nothing changed)\n");
  EXPECT_TRUE(std::filesystem::is_empty(vdir));
  auto after = files(data);
  after.erase(kRunLockName);
  after.erase(kWriteLockName);
  auto was = before;
  was.erase(kRunLockName);
  was.erase(kWriteLockName);
  EXPECT_EQ(after, was);
}

TEST_F(SyncCommandTest, AFirstSyncFillsTheVdirAndRemembersIt) {
  Outcome first = pqdutil({"sync", "telephone", "--vdir", vdir.string()});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out,
            "telephone: to the vdir 2 new, 0 changed, 0 deleted; to the organizer 0 new, 0 changed, 0 deleted; 0 "
            "conflicts\n");
  EXPECT_EQ(first.err, "");
  int items = 0, statusFiles = 0;
  for (const auto &entry : std::filesystem::directory_iterator(vdir)) {
    items += entry.path().extension() == ".vcf";
  }
  for (const auto &entry : std::filesystem::directory_iterator(data)) {
    statusFiles += entry.path().filename().string().rfind("pqdsync-telephone-", 0) == 0;
  }
  EXPECT_EQ(items, 2);
  EXPECT_EQ(statusFiles, 1);
  Outcome again = pqdutil({"sync", "telephone", "--vdir", vdir.string()});
  EXPECT_EQ(again.out,
            "telephone: to the vdir 0 new, 0 changed, 0 deleted; to the organizer 0 new, 0 changed, 0 deleted; 0 "
            "conflicts\n");
}

}  // namespace
}  // namespace utiltest
