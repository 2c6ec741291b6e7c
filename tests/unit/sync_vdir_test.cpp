// The vdir's files: listing, names, writing and the sync over real files
// with a small mapping (FN and the first TEL) standing in for a mode's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sync/atomic_file.h"
#include "sync/vdir.h"
#include "sync/vdir_codecs.h"
#include "tests/unit/sync_world.h"

namespace {

namespace fs = std::filesystem;
using pqdsync::Fields;

struct TempDir {
  fs::path path;
  TempDir() {
    char name[] = "/tmp/pqdsync-vdir-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path); }
};

void put(const fs::path &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }
std::string get(const fs::path &path) {
  std::string text, problem;
  pqdsync::readWholeFile(path.string(), &text, &problem);
  return text;
}

TEST(SyncVdir, FileNamesStayInsideTheFolder) {
  struct Name {
    const char *uid, *file;
  };
  for (const Name &n : {Name{"abc-123@host", "abc-123@host.vcf"}, Name{"../etc/passwd", "2e2e2f6574632f706173737764.vcf"},
                        Name{".hidden", "2e68696464656e.vcf"}, Name{"", "item.vcf"}, Name{"a b", "612062.vcf"}}) {
    EXPECT_EQ(pqdsync::fileNameForUid(n.uid, ".vcf"), n.file) << n.uid;
  }
}

TEST(SyncVdir, ListingTakesOnlyItemFiles) {
  TempDir dir;
  put(dir.path / "b.vcf", "x");
  put(dir.path / "a.vcf", "x");
  put(dir.path / ".a.vcf.pqdsync-tmp", "x");
  put(dir.path / "displayname", "x");
  put(dir.path / "c.ics", "x");
  fs::create_directory(dir.path / "d.vcf");
  std::vector<pqdsync::VdirItem> items;
  std::string problem;
  ASSERT_TRUE(pqdsync::listVdir(dir.path.string(), ".vcf", &items, &problem));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].href, "a.vcf");
  EXPECT_EQ(items[1].href, "b.vcf");
  EXPECT_FALSE(items[0].etag.empty());
  EXPECT_FALSE(pqdsync::listVdir((dir.path / "none").string(), ".vcf", &items, &problem));
  EXPECT_NE(problem.find("cannot read the folder"), std::string::npos);
}

TEST(SyncVdir, AFileChangedSinceThePlanIsNotTouched) {
  TempDir dir;
  pqdsync::FileVdir vdir(dir.path.string(), synctest::nameAndNumber());
  pqdsync::VdirItem written;
  std::string problem;
  ASSERT_TRUE(vdir.create({"ANNA", "1"}, &written, &problem)) << problem;
  EXPECT_EQ(written.href, "pqd-ANNA.vcf");
  pqdsync::VdirItem second;
  ASSERT_TRUE(vdir.create({"ANNA", "1"}, &second, &problem));
  EXPECT_EQ(second.href, "pqd-ANNA-2.vcf");  // a copy beside it, never over it

  put(dir.path / written.href, "BEGIN:VCARD\r\nFN:ANNA\r\nTEL:5\r\nEND:VCARD\r\n");  // vdirsyncer, meanwhile
  pqdsync::VdirItem after;
  EXPECT_FALSE(vdir.update(written, {"ANNA", "1"}, {"ANNA", "2"}, &after, &problem));
  EXPECT_NE(problem.find("changed while the sync ran"), std::string::npos);
  EXPECT_FALSE(vdir.remove(written, &problem));
  EXPECT_TRUE(fs::exists(dir.path / written.href));
}

TEST(SyncVdir, FilesWaitForTheCommitAsHiddenFiles) {
  TempDir dir;
  pqdsync::FileVdir vdir(dir.path.string(), synctest::nameAndNumber());
  pqdsync::VdirItem written;
  std::string problem;
  ASSERT_TRUE(vdir.create({"ANNA", "1"}, &written, &problem)) << problem;
  std::vector<pqdsync::VdirItem> items;
  ASSERT_TRUE(pqdsync::listVdir(dir.path.string(), ".vcf", &items, &problem));
  EXPECT_TRUE(items.empty());  // khard, khal and vdirsyncer see nothing yet
  ASSERT_TRUE(vdir.commit(&problem)) << problem;
  ASSERT_TRUE(pqdsync::listVdir(dir.path.string(), ".vcf", &items, &problem));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].etag, written.etag);  // the etag given before the rename holds after it

  // What a sync killed before its commit leaves goes at the next one.
  put(dir.path / ".pqd-BEN.vcf.pqdsync-tmp", "BEGIN:VCARD\r\n");
  put(dir.path / ".other", "x");
  vdir.removeLeftovers();
  EXPECT_FALSE(fs::exists(dir.path / ".pqd-BEN.vcf.pqdsync-tmp"));
  EXPECT_TRUE(fs::exists(dir.path / ".other"));
}

// The whole sync over real files: a property the organizer does not carry
// survives a change from the organizer, and a second run reads no file.
// A file is one item of the mode or none: beside an event that cannot be
// taken, the good one is not taken either (an update would merge into a
// file that holds both).
TEST(SyncVdir, AnEventFileWithAnEventThatCannotBeTakenIsNotTaken) {
  const std::string good =
      "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20270105T093000\r\nSUMMARY:DENTIST\r\nEND:VEVENT\r\n";
  const std::string bad = "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:21270105T093000\r\nSUMMARY:LATER\r\nEND:VEVENT\r\n";
  const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n", tail = "END:VCALENDAR\r\n";
  pqdsync::VdirCodec codec;
  std::string problem;
  ASSERT_TRUE(pqdsync::vdirCodecFor(pqdsync::SyncMode::Schedule, "", &codec, &problem)) << problem;
  Fields fields;
  std::string uid;
  EXPECT_TRUE(codec.read(head + good + tail, &fields, &uid, &problem)) << problem;
  EXPECT_FALSE(codec.read(head + good + bad + tail, &fields, &uid, &problem));
  EXPECT_NE(problem.find("cannot be taken"), std::string::npos) << problem;
  EXPECT_FALSE(codec.read(head + bad + tail, &fields, &uid, &problem));
}

TEST(SyncVdir, ASyncOverFilesKeepsThePhonesProperties) {
  TempDir dir;
  pqdsync::VdirCodec codec = synctest::nameAndNumber();
  pqdsync::FileVdir vdir(dir.path.string(), codec);
  synctest::MemoryOrganizer organizer;
  organizer.slots = {Fields{"ANNA", "1"}, Fields{"BEN", "2"}};
  synctest::MemoryStatus status;
  status.status.mode = "telephone";
  status.status.vdir = dir.path.string();
  put(dir.path / "phone-carl.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-carl\r\nFN:CARL\r\nTEL:3\r\n"
                                   "PHOTO;ENCODING=b:AAAA\r\nEND:VCARD\r\n");
  int reads = 0;
  auto run = [&] {
    pqdsync::SyncInput input;
    input.rules = synctest::telephoneRules();
    input.status = status.status;
    input.organizer = organizer.load();
    std::string problem;
    EXPECT_TRUE(pqdsync::listVdir(dir.path.string(), ".vcf", &input.vdir, &problem));
    std::vector<int> which = pqdsync::filesToRead(input.status, input.vdir);
    reads += static_cast<int>(which.size());
    pqdsync::readVdirFiles(dir.path.string(), codec, which, &input.vdir);
    pqdsync::fillFromStatus(input.status, &input.vdir);
    pqdsync::Plan plan = pqdsync::makePlan(input, {});
    pqdsync::ApplyResult result = pqdsync::applyPlan(input, plan, organizer, vdir, status);
    EXPECT_TRUE(result.statusWritten);
    return plan.counts;
  };
  pqdsync::PlanCounts first = run();
  EXPECT_EQ(first.toVdirNew, 2);
  EXPECT_EQ(first.toOrganizerNew, 1);
  reads = 0;
  EXPECT_EQ(run().toVdirNew, 0);
  EXPECT_EQ(reads, 0);

  organizer.slots[2] = Fields{"CARL", "33"};  // CARL sorts last
  ASSERT_EQ(organizer.load()[2].fields[0], "CARL");
  EXPECT_EQ(run().toVdirChanged, 1);
  EXPECT_EQ(get(dir.path / "phone-carl.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-carl\r\nFN:CARL\r\nTEL:33\r\n"
                                              "PHOTO;ENCODING=b:AAAA\r\nEND:VCARD\r\n");
  fs::remove(dir.path / "pqd-ANNA.vcf");
  EXPECT_EQ(run().toOrganizerDeleted, 1);
  EXPECT_EQ(organizer.load().size(), 2u);
}

}  // namespace
