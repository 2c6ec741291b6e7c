// The organizer side of a sync on real data files: items found again after
// a deletion moved a record, the store's rules for what it can take, and
// the calendar's highlighted days.
#include <gtest/gtest.h>

#include <sstream>

#include "schedule/calendar_file.h"
#include "sync/run_sync.h"
#include "sync/store_organizer.h"
#include "tests/unit/store_fixture.h"
#include "tests/unit/sync_world.h"

namespace {

using pqdsync::Fields;
using pqdsync::SyncMode;
using storetest::StoreTest;

// Adds a view of the organizer's list as plain fields, in list order. The position of an item in
// that list, counted from 0, is what update and remove take.
class SyncStoreTest : public StoreTest {
 protected:
  std::vector<Fields> itemsOf(pqdsync::StoreOrganizer &organizer) {
    std::vector<Fields> out;
    for (auto &item : organizer.items()) {
      out.push_back(item.fields);
    }
    return out;
  }
};

TEST_F(SyncStoreTest, ItemsAreFoundAgainAfterADeletionMovedARecord) {
  // The records lie in the order CARL, ANNA, BEN, on purpose not the order of the list, so that a
  // list position and a record number are never the same for CARL or ANNA.
  put("PQDTOOL.TEL", storetest::join({storetest::records({"CARL|3", "ANNA|1", "BEN|2"}), storetest::endRecord()}));
  // Record numbers in list order, counted from 1: ANNA is record 2, BEN is record 3 and carries
  // the mark, CARL is record 1.
  put("PQDTOOL.TMK", storetest::markFile({2, 3 | storetest::kMark, 1}));
  pqdsync::StoreOrganizer organizer(SyncMode::Telephone);
  std::string problem;
  ASSERT_TRUE(organizer.open(&problem)) << problem;
  ASSERT_EQ(itemsOf(organizer), (std::vector<Fields>{{"", "ANNA", "1"}, {"*", "BEN", "2"}, {"", "CARL", "3"}}));
  // CARL's record is the first; deleting it moves BEN's (the last) into it.
  Fields stored;
  ASSERT_TRUE(organizer.remove(2, &problem)) << problem;
  // BEN is still at position 1 of the list, but his record is now number 1 and no longer 3. An
  // update that went by the old number would miss him.
  ASSERT_TRUE(organizer.update(1, {"*", "BEN", "22"}, &stored, &problem)) << problem;
  EXPECT_EQ(stored, (Fields{"*", "BEN", "22"}));
  // Sorts ahead of all the others and so shifts their positions, which is why it comes after the
  // calls that use one.
  ASSERT_TRUE(organizer.add({"", "AARON", "0"}, &stored, &problem)) << problem;
  ASSERT_TRUE(organizer.finish(&problem)) << problem;
  // Closed before the second organizer opens, so the list below comes from the files and not from
  // what the first one held.
  organizer.close();

  pqdsync::StoreOrganizer again(SyncMode::Telephone);
  ASSERT_TRUE(again.open(&problem)) << problem;
  EXPECT_EQ(itemsOf(again), (std::vector<Fields>{{"", "AARON", "0"}, {"", "ANNA", "1"}, {"*", "BEN", "22"}}));
}

TEST_F(SyncStoreTest, BusinessCardsKeepTheirGroups) {
  pqdsync::StoreOrganizer organizer(SyncMode::Card);
  std::string problem;
  ASSERT_TRUE(organizer.open(&problem)) << problem;
  Fields stored;
  // Added out of order and with another employer in between, so the second ACME card has to be
  // sorted into the group of the first.
  for (const Fields &f : {Fields{"", "ACME", "ZED"}, Fields{"", "BETA", "AL"}, Fields{"", "ACME", "BOB"}}) {
    ASSERT_TRUE(organizer.add(f, &stored, &problem)) << problem;
  }
  EXPECT_FALSE(organizer.add({"", "ACME", ""}, &stored, &problem));
  EXPECT_EQ(problem, "no NAME");
  // Sorted by employer, then by name. The refused card has left no trace in the list.
  EXPECT_EQ(itemsOf(organizer), (std::vector<Fields>{{"", "ACME", "BOB"}, {"", "ACME", "ZED"}, {"", "BETA", "AL"}}));
  // Only the first card of each employer is a head: ACME BOB is, ACME ZED is not, BETA AL is.
  EXPECT_EQ(groupHeadFlag(0), 1);
  EXPECT_EQ(groupHeadFlag(1), 0);
  EXPECT_EQ(groupHeadFlag(2), 1);
}

TEST_F(SyncStoreTest, TheScheduleRefusesAnAlarmClash) {
  pqdsync::StoreOrganizer organizer(SyncMode::Schedule);
  std::string problem;
  ASSERT_TRUE(organizer.open(&problem)) << problem;
  Fields stored;
  ASSERT_TRUE(organizer.add({"", "2027-01-05", "09:00", "10:00", "08:45", "DENTIST"}, &stored, &problem)) << problem;
  // The start times differ, 09:00 and 11:00; the shared 08:45 alarm on one date is enough for the
  // refusal.
  EXPECT_FALSE(organizer.add({"", "2027-01-05", "11:00", "", "08:45", "CALL"}, &stored, &problem));
  EXPECT_EQ(problem, "its alarm is at the same time as another item's of that date");
  // Has no alarm and so cannot clash. Without a start time it is listed ahead of the timed item,
  // which moves DENTIST to position 1 for the update below.
  ASSERT_TRUE(organizer.add({"", "2027-01-05", "", "", "", "UNTIMED"}, &stored, &problem)) << problem;
  EXPECT_EQ(itemsOf(organizer), (std::vector<Fields>{{"", "2027-01-05", "", "", "", "UNTIMED"},
                                                     {"", "2027-01-05", "09:00", "10:00", "08:45", "DENTIST"}}));
  // Moving the dentist to the next day keeps its record.
  ASSERT_TRUE(organizer.update(1, {"", "2027-01-06", "09:00", "10:00", "08:45", "DENTIST"}, &stored, &problem));
  ASSERT_TRUE(organizer.finish(&problem));
  // The refused CALL took no place, and the update changed the item instead of adding a third.
  EXPECT_EQ(itemStore.itemCount, 2);
}

TEST_F(SyncStoreTest, CalendarHighlightsAreDates) {
  pqdsync::StoreOrganizer organizer(SyncMode::Calendar);
  std::string problem;
  ASSERT_TRUE(organizer.open(&problem)) << problem;
  Fields stored;
  for (const char *date : {"2027-03-01", "2027-01-31", "2027-03-02"}) {
    ASSERT_TRUE(organizer.add({date}, &stored, &problem)) << problem;
  }
  // 2027 is not a leap year, so February ends on the 28th.
  EXPECT_FALSE(organizer.add({"2027-02-29"}, &stored, &problem));
  ASSERT_TRUE(organizer.finish(&problem)) << problem;
  ASSERT_EQ(itemsOf(organizer), (std::vector<Fields>{{"2027-01-31"}, {"2027-03-01"}, {"2027-03-02"}}));
  // Takes out 2027-03-01. Its neighbour 2027-03-02 has to stay, so the change must touch one day
  // and not the month.
  ASSERT_TRUE(organizer.remove(1, &problem));
  // A second finish on the same organizer: it stays usable after the first and has to save what
  // changed since.
  ASSERT_TRUE(organizer.finish(&problem)) << problem;
  organizer.close();
  pqdsync::StoreOrganizer again(SyncMode::Calendar);
  ASSERT_TRUE(again.open(&problem)) << problem;
  EXPECT_EQ(itemsOf(again), (std::vector<Fields>{{"2027-01-31"}, {"2027-03-02"}}));
}

}  // namespace

namespace {

// The command's run on a data set and a vdir: a dry run changes nothing,
// the real one carries the items over, the next one finds nothing to do.
TEST_F(SyncStoreTest, ASyncRunOnTheDataSetAndAVdir) {
  put("PQDTOOL.TEL", storetest::join({storetest::records({"ANNA|1", "BEN|2"}), storetest::endRecord()}));
  // ANNA is record 1, BEN is record 2 with the mark.
  put("PQDTOOL.TMK", storetest::markFile({1, 2 | storetest::kMark}));
  std::filesystem::path vdir = root / "contacts";
  std::filesystem::create_directory(vdir);
  // The stream is a temporary, so the file is closed and complete at the end of this statement,
  // before any run reads the folder.
  std::ofstream(vdir / "phone-1.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-1\r\nFN:CARL\r\nTEL:3\r\nEND:VCARD\r\n";
  pqdsync::SyncCommand command;
  command.vdir = vdir.string();
  command.dataDirectory = root.string();
  pqdsync::VdirCodec codec = synctest::nameAndNumber(1);

  // Every run opens a new organizer on the files, so it sees only what the run before has saved.
  // The command is captured by reference, which lets the last run use another vdir. The open is
  // checked with EXPECT because an ASSERT cannot be used in a function that returns a value.
  auto run = [&](bool dryRun, std::string *out, std::string *err) {
    command.dryRun = dryRun;
    pqdsync::StoreOrganizer organizer(SyncMode::Telephone);
    std::string problem;
    EXPECT_TRUE(organizer.open(&problem)) << problem;
    std::ostringstream o, e;
    int code = pqdsync::runSync(command, organizer, codec, o, e);
    *out = o.str();
    *err = e.str();
    return code;
  };
  std::string out, err;
  EXPECT_EQ(run(true, &out, &err), 0);
  // A dry run names each item as well as the totals; the real run below prints the totals alone.
  EXPECT_EQ(out,
            "to the vdir: new ANNA\nto the vdir: new BEN\nto the organizer: new CARL (phone-1.vcf)\n"
            "telephone: to the vdir 2 new, 0 changed, 0 deleted; to the organizer 1 new, 0 changed, 0 deleted; 0 "
            "conflicts (dry run: nothing changed)\n");
  // Still only phone-1.vcf.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(vdir), std::filesystem::directory_iterator()), 1);

  EXPECT_EQ(run(false, &out, &err), 0) << err;
  EXPECT_EQ(out,
            "telephone: to the vdir 2 new, 0 changed, 0 deleted; to the organizer 1 new, 0 changed, 0 deleted; 0 "
            "conflicts\n");
  // The file name and the UID are both made from the name, and the mark in the data set arrives as
  // a category.
  storetest::Bytes ben = get("contacts/pqd-BEN.vcf");
  EXPECT_EQ(std::string(ben.begin(), ben.end()),
            "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:pqd-BEN\r\nFN:BEN\r\nTEL:2\r\nCATEGORIES:MARKED\r\nEND:VCARD\r\n");
  EXPECT_EQ(run(false, &out, &err), 0) << err;
  EXPECT_EQ(out,
            "telephone: to the vdir 0 new, 0 changed, 0 deleted; to the organizer 0 new, 0 changed, 0 deleted; 0 "
            "conflicts\n");
  EXPECT_EQ(err, "");

  // A missing folder has to be an error: taken for an empty one, it would look as if all its
  // contacts had been deleted.
  command.vdir = (root / "none").string();
  EXPECT_EQ(run(false, &out, &err), 1);
  EXPECT_NE(err.find("none: no such folder"), std::string::npos) << err;
}

}  // namespace
