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

// Starts each test with two open telephone items and an empty vdir. The vdir lies beside the data
// directory, so snapshots of the data do not include it.
class SyncCommandTest : public UtilTest {
 public:
  void SetUp() override {
    UtilTest::SetUp();
    vdir = root / "contacts";
    std::filesystem::create_directory(vdir);
    put("PQDTOOL.TEL", join({records({"BAKER|2", "ADAMS|1"}), endRecord()}));
    // The records are stored with BAKER first; the mark file lists record 2 before record 1, which
    // gives the display order ADAMS, BAKER.
    put("PQDTOOL.TMK", markFile({2, 1}));
  }
  std::filesystem::path vdir;
};

TEST_F(SyncCommandTest, BadUsageIsRefusedWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    const char *says;
  };
  // Every case must end with code 2 and its own message. The folder x is only a placeholder value
  // for the option.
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
  // The usage is right here and only the folder is absent, so the code is 1 and not 2.
  Outcome missing = pqdutil({"sync", "telephone", "--vdir", (root / "none").string()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("none: no such folder"), std::string::npos) << missing.err;
}

TEST_F(SyncCommandTest, AHeldDataDirectoryIsLeftAloneButADryRunReadsIt) {
  int holder = 0;
  // The test process itself holds the lock, so the pqdutil processes started below find the
  // directory in use.
  ASSERT_EQ(dataLockTakeRun(data.c_str(), &holder), 0);
  // Taken with the lock already held, so any lock file made by taking it is in this snapshot.
  const auto before = files(data);
  Outcome refused = pqdutil({"sync", "telephone", "--vdir", vdir.string()});
  EXPECT_EQ(refused.code, 3) << refused.err;
  // Still under the held lock: the run that would write was refused with 3, while the dry run only
  // reads and ends with 0.
  Outcome dry = pqdutil({"sync", "telephone", "--vdir", vdir.string(), "--dry-run"});
  // Released only after both runs; releasing it earlier would let the dry run pass without meeting
  // a held lock.
  dataLockReleaseRun();
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(dry.out,
            "to the vdir: new ADAMS\nto the vdir: new BAKER\n"
            "telephone: to the vdir 2 new, 0 changed, 0 deleted; to the organizer 0 new, 0 changed, 0 deleted; 0 "
            "conflicts (dry run: nothing changed)\n");
  EXPECT_TRUE(std::filesystem::is_empty(vdir));
  auto after = files(data);
  // Taking and releasing the lock may touch these two files, so they are dropped from both
  // snapshots. Everything else must be equal.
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
    // The comparison adds 1 for a match and 0 otherwise.
    items += entry.path().extension() == ".vcf";
  }
  for (const auto &entry : std::filesystem::directory_iterator(data)) {
    // What the sync remembers is kept in the data directory, under a name with this prefix, and
    // one vdir makes one such file.
    statusFiles += entry.path().filename().string().rfind("pqdsync-telephone-", 0) == 0;
  }
  EXPECT_EQ(items, 2);
  EXPECT_EQ(statusFiles, 1);
  // With nothing changed on either side, all counts must be 0. If the first run had not been
  // remembered, its two cards could be counted again.
  Outcome again = pqdutil({"sync", "telephone", "--vdir", vdir.string()});
  EXPECT_EQ(again.out,
            "telephone: to the vdir 0 new, 0 changed, 0 deleted; to the organizer 0 new, 0 changed, 0 deleted; 0 "
            "conflicts\n");
}

// The other modes through the same command: business cards with their
// groups, and the Calendar's highlighted days as all-day events.
TEST_F(SyncCommandTest, BusinessCardsAndHighlightedDays) {
  put("PQDTOOL.BSI", join({records({"ACME|JONES|555", "ACME|ADAMS|444"}), endRecord()}));
  // Record 2, ADAMS, comes first and carries the head bit; record 1, JONES, follows in the same
  // ACME group.
  put("PQDTOOL.BMK", markFile({2 | storetest::kHead, 1}));
  // Each mode gets a folder of its own, so that cards and calendar files do not mix.
  std::filesystem::path cards = root / "cards", days = root / "days";
  std::filesystem::create_directory(cards);
  std::filesystem::create_directory(days);
  Outcome first = pqdutil({"sync", "card", "--vdir", cards.string()});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.out.find("card: to the vdir 2 new"), std::string::npos) << first.out;
  // The phone changes a number: the card changes in its place in the group.
  for (const auto &entry : std::filesystem::directory_iterator(cards)) {
    // The file names are chosen by the sync, so the card is found by its number.
    std::string text = slurp(entry.path().string());
    size_t at = text.find("444");
    if (at != std::string::npos) {
      text.replace(at, 3, "777");
      std::ofstream(entry.path(), std::ios::binary) << text;
    }
  }
  Outcome changed = pqdutil({"sync", "card", "--vdir", cards.string()});
  EXPECT_NE(changed.out.find("to the organizer 0 new, 1 changed"), std::string::npos) << changed.out << changed.err;
  // ADAMS keeps its place before JONES with the new number, and there are still two cards: the
  // change was not stored as a third.
  EXPECT_EQ(pqdutil({"list", "card"}).out, "\tACME\tADAMS\t777\n\tACME\tJONES\t555\n");

  // DTEND of an all-day event is exclusive, so 15 to 16 January is a single day and the list below
  // shows only 2027-01-15.
  std::ofstream(days / "phone-day.ics", std::ios::binary)
      << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VEVENT\r\nUID:phone-day\r\n"
         "DTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:20270115\r\nDTEND;VALUE=DATE:20270116\r\n"
         "SUMMARY:Highlighted day\r\nCATEGORIES:Highlighted day\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  Outcome day = pqdutil({"sync", "calendar", "--vdir", days.string()});
  ASSERT_EQ(day.code, 0) << day.err;
  EXPECT_NE(day.out.find("calendar: to the vdir 0 new, 0 changed, 0 deleted; to the organizer 1 new"),
            std::string::npos)
      << day.out << day.err;
  EXPECT_EQ(pqdutil({"list", "calendar"}).out, "\t2027-01-15\n");
  // The day just taken in must not go back out to the folder as a new event, nor come in a second
  // time.
  Outcome again = pqdutil({"sync", "calendar", "--vdir", days.string()});
  EXPECT_NE(again.out.find("to the vdir 0 new, 0 changed, 0 deleted; to the organizer 0 new, 0 changed, 0 deleted"),
            std::string::npos)
      << again.out << again.err;
}

}  // namespace
}  // namespace utiltest
