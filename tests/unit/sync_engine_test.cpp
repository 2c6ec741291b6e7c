// The sync engine on an organizer and a vdir in memory: what each kind of
// change on either side leads to, the matching of items that have no
// identity, and syncs cut short at every point.
#include <gtest/gtest.h>

#include <functional>

#include "tests/unit/sync_world.h"

namespace {

using pqdsync::Fields;
using synctest::World;

// Slots and files hold the same three items after the first sync, so whatever a test changes next
// is the only difference the following sync can find. Slots are optional values: a test deletes an
// item by resetting its slot.
World inStep() {
  World w;
  w.organizer.slots = {Fields{"ADAMS", "111", "1 HIGH ST"}, Fields{"BAKER", "222", "2 LOW ST"},
                       Fields{"CLARK", "333", "3 MID ST"}};
  w.sync();
  for (auto &[href, f] : w.vdir.files) {
    // Written after the sync and without raising the version, so the file still counts as
    // unchanged. The text has no counterpart among the organizer's fields, which lets a test see
    // whether a sync updated a file in place or replaced it.
    f.extra = "PHOTO of " + f.fields[0];
  }
  return w;
}

// Swaps the fields and raises the version, which is what makes the next sync read the file again;
// the extra text stays. The name must be the one the file holds before the edit: for an unknown
// name hrefOf gives an empty string and at() throws.
void editFile(World &w, const std::string &name, const Fields &fields) {
  auto &f = w.vdir.files.at(w.hrefOf(name));
  f.fields = fields;
  ++f.version;
}

struct Case {
  const char *name;
  std::function<void(World &)> change;
  // When true, an item deleted on one side stays on the other. The two sides then end up
  // different, which is why each has its own expected list.
  bool keepDeleted;
  std::vector<Fields> organizer;  // both sides afterwards, sorted
  std::vector<Fields> vdir;
  // Compared as a whole line, so the wording counts too: one conflict reads "1 conflict", none
  // reads "0 conflicts".
  const char *summary;
};

// These three must equal the slots that inStep fills in, since the cases use them as the expected
// value of every item left untouched.
const Fields kAdams{"ADAMS", "111", "1 HIGH ST"};
const Fields kBaker{"BAKER", "222", "2 LOW ST"};
const Fields kClark{"CLARK", "333", "3 MID ST"};

class SyncCase : public ::testing::TestWithParam<Case> {};

// The change is made on a world already in step, so the counts in the summary come from that
// change alone. The second run uses the same keepDeleted value; with false, a kept deletion would
// be carried over after all.
TEST_P(SyncCase, BothSidesEndInStep) {
  const Case &c = GetParam();
  World w = inStep();
  c.change(w);
  World::Run run = w.sync({c.keepDeleted});
  EXPECT_EQ(pqdsync::summaryLine("telephone", run.plan.counts, &run.result), c.summary);
  EXPECT_TRUE(run.result.statusWritten);
  EXPECT_EQ(w.organizerItems(), c.organizer);
  EXPECT_EQ(w.vdirItems(), c.vdir);
  // A second sync finds nothing to do: the status says the sides are in step.
  World::Run again = w.sync({c.keepDeleted});
  EXPECT_TRUE(again.plan.steps.empty()) << again.plan.steps.size() << " steps";
  EXPECT_EQ(w.organizerItems(), c.organizer);
  EXPECT_EQ(w.vdirItems(), c.vdir);
}

// Zero counts mean that nothing had to be copied or deleted, not that nothing had changed: the
// line is also expected for kept deletions and for the same change made on both sides.
const char *kNothing =
    "telephone: to the vdir 0 new, 0 changed, 0 deleted; to the organizer 0 new, 0 changed, 0 deleted; 0 conflicts";

INSTANTIATE_TEST_SUITE_P(
    Changes, SyncCase,
    ::testing::Values(
        Case{"nothing", [](World &) {}, false, {kAdams, kBaker, kClark}, {kAdams, kBaker, kClark}, kNothing},
        Case{"new in the organizer",
             [](World &w) { w.organizer.slots.push_back(Fields{"DAVIS", "444"}); }, false,
             {kAdams, kBaker, kClark, {"DAVIS", "444"}}, {kAdams, kBaker, kClark, {"DAVIS", "444"}},
             "telephone: to the vdir 1 new, 0 changed, 0 deleted; to the organizer 0 new, 0 changed, 0 deleted; 0 "
             "conflicts"},
        Case{"new in the vdir", [](World &w) { w.vdir.put({"EVANS", "555"}); }, false,
             {kAdams, kBaker, kClark, {"EVANS", "555"}}, {kAdams, kBaker, kClark, {"EVANS", "555"}},
             "telephone: to the vdir 0 new, 0 changed, 0 deleted; to the organizer 1 new, 0 changed, 0 deleted; 0 "
             "conflicts"},
        Case{"changed in the organizer",
             [](World &w) { w.organizer.slots[w.organizerSlot("BAKER")] = Fields{"BAKER", "999", "2 LOW ST"}; },
             false, {kAdams, {"BAKER", "999", "2 LOW ST"}, kClark}, {kAdams, {"BAKER", "999", "2 LOW ST"}, kClark},
             "telephone: to the vdir 0 new, 1 changed, 0 deleted; to the organizer 0 new, 0 changed, 0 deleted; 0 "
             "conflicts"},
        Case{"changed in the vdir", [](World &w) { editFile(w, "CLARK", {"CLARK", "333", "NEW ADDRESS"}); }, false,
             {kAdams, kBaker, {"CLARK", "333", "NEW ADDRESS"}}, {kAdams, kBaker, {"CLARK", "333", "NEW ADDRESS"}},
             "telephone: to the vdir 0 new, 0 changed, 0 deleted; to the organizer 0 new, 1 changed, 0 deleted; 0 "
             "conflicts"},
        Case{"a file touched but not changed",
             [](World &w) { ++w.vdir.files.at(w.hrefOf("CLARK")).version; }, false, {kAdams, kBaker, kClark},
             {kAdams, kBaker, kClark}, kNothing},
        Case{"deleted in the organizer", [](World &w) { w.organizer.slots[w.organizerSlot("ADAMS")].reset(); },
             false, {kBaker, kClark}, {kBaker, kClark},
             "telephone: to the vdir 0 new, 0 changed, 1 deleted; to the organizer 0 new, 0 changed, 0 deleted; 0 "
             "conflicts"},
        Case{"deleted in the organizer, kept", [](World &w) { w.organizer.slots[w.organizerSlot("ADAMS")].reset(); },
             true, {kBaker, kClark}, {kAdams, kBaker, kClark}, kNothing},
        Case{"deleted in the vdir", [](World &w) { w.vdir.files.erase(w.hrefOf("BAKER")); }, false, {kAdams, kClark},
             {kAdams, kClark},
             "telephone: to the vdir 0 new, 0 changed, 0 deleted; to the organizer 0 new, 0 changed, 1 deleted; 0 "
             "conflicts"},
        Case{"deleted in the vdir, kept", [](World &w) { w.vdir.files.erase(w.hrefOf("BAKER")); }, true,
             {kAdams, kBaker, kClark}, {kAdams, kClark}, kNothing},
        Case{"deleted on both sides",
             [](World &w) {
               // Neither side has the item any more, so there is no deletion to carry over and
               // none may be counted.
               w.vdir.files.erase(w.hrefOf("BAKER"));
               w.organizer.slots[w.organizerSlot("BAKER")].reset();
             },
             false, {kAdams, kClark}, {kAdams, kClark}, kNothing},
        Case{"changed on both sides alike",
             [](World &w) {
               // Both sides end with equal fields, so this is no conflict although each of them
               // differs from the last sync.
               editFile(w, "CLARK", {"CLARK", "000"});
               w.organizer.slots[w.organizerSlot("CLARK")] = Fields{"CLARK", "000"};
             },
             false, {kAdams, kBaker, {"CLARK", "000"}}, {kAdams, kBaker, {"CLARK", "000"}}, kNothing},
        Case{"changed on both sides differently",
             [](World &w) {
               // Neither version wins. 777 goes to the organizer as a new item and 888 to the vdir
               // as a new file, hence one new each way, one conflict and four items on both sides.
               editFile(w, "CLARK", {"CLARK", "777", "3 MID ST"});
               w.organizer.slots[w.organizerSlot("CLARK")] = Fields{"CLARK", "888", "3 MID ST"};
             },
             false, {kAdams, kBaker, {"CLARK", "777", "3 MID ST"}, {"CLARK", "888", "3 MID ST"}},
             {kAdams, kBaker, {"CLARK", "777", "3 MID ST"}, {"CLARK", "888", "3 MID ST"}},
             "telephone: to the vdir 1 new, 0 changed, 0 deleted; to the organizer 1 new, 0 changed, 0 deleted; 1 "
             "conflict"},
        Case{"changed in the organizer, deleted in the vdir",
             [](World &w) {
               // A change outweighs a deletion: the changed item returns to the vdir as new, and
               // neither a deletion nor a conflict is counted.
               w.vdir.files.erase(w.hrefOf("ADAMS"));
               w.organizer.slots[w.organizerSlot("ADAMS")] = Fields{"ADAMS", "112", "1 HIGH ST"};
             },
             false, {{"ADAMS", "112", "1 HIGH ST"}, kBaker, kClark}, {{"ADAMS", "112", "1 HIGH ST"}, kBaker, kClark},
             "telephone: to the vdir 1 new, 0 changed, 0 deleted; to the organizer 0 new, 0 changed, 0 deleted; 0 "
             "conflicts"},
        Case{"deleted in the organizer, changed in the vdir",
             [](World &w) {
               // The mirror case: the edited file brings the item back to the organizer as new.
               editFile(w, "ADAMS", {"ADAMS", "113", "1 HIGH ST"});
               w.organizer.slots[w.organizerSlot("ADAMS")].reset();
             },
             false, {{"ADAMS", "113", "1 HIGH ST"}, kBaker, kClark}, {{"ADAMS", "113", "1 HIGH ST"}, kBaker, kClark},
             "telephone: to the vdir 0 new, 0 changed, 0 deleted; to the organizer 1 new, 0 changed, 0 deleted; 0 "
             "conflicts"},
        Case{"the same item new on both sides",
             [](World &w) {
               // No earlier sync knows either copy. They are paired by their equal content,
               // otherwise each side would end up with FOX twice.
               w.vdir.put({"FOX", "666"});
               w.organizer.slots.push_back(Fields{"FOX", "666"});
             },
             false, {kAdams, kBaker, kClark, {"FOX", "666"}}, {kAdams, kBaker, kClark, {"FOX", "666"}}, kNothing}),
    [](const ::testing::TestParamInfo<Case> &param) {
      // GoogleTest accepts only letters, digits and underscores here and needs each name to be
      // unique. Names of cases must therefore still differ once their punctuation is replaced:
      // "deleted in the vdir, kept" becomes deleted_in_the_vdir__kept.
      std::string name = param.param.name;
      for (char &ch : name) {
        // The cast matters because isalnum is undefined for a negative char.
        if (!isalnum(static_cast<unsigned char>(ch))) {
          ch = '_';
        }
      }
      return name;
    });

TEST(SyncEngine, AChangedItemKeepsItsFileAndWhatTheOrganizerDoesNotCarry) {
  struct Edit {
    const char *what;
    Fields before, after;
  };
  // A changed number keeps NAME; a new name keeps NUMBER and ADDRESS.
  for (const Edit &e : {Edit{"number", kBaker, {"BAKER", "999", "2 LOW ST"}},
                        Edit{"name", kBaker, {"BAKER-SMITH", "222", "2 LOW ST"}}}) {
    World w = inStep();
    // Looked up before the change, because the rename leaves no file under the name BAKER. The
    // checks below then show that the very same file took the new fields.
    std::string href = w.hrefOf("BAKER");
    w.organizer.slots[w.organizerSlot("BAKER")] = e.after;
    World::Run run = w.sync();
    EXPECT_EQ(run.plan.counts.toVdirChanged, 1) << e.what;
    EXPECT_EQ(w.vdir.files.at(href).fields, e.after) << e.what;
    EXPECT_EQ(w.vdir.files.at(href).extra, "PHOTO of BAKER") << e.what;
    // Still three files: a rename handled as one new item and one deletion could give the right
    // fields but would leave the extra text behind.
    EXPECT_EQ(w.vdir.files.size(), 3u) << e.what;
  }
}

TEST(SyncEngine, AnUnrelatedItemIsNotTakenForARenamedOne) {
  World w = inStep();
  // GRANT takes over BAKER's slot but shares no field with it. The slot alone does not make it the
  // same item, so the sync counts one new file and one deletion.
  w.organizer.slots[w.organizerSlot("BAKER")] = Fields{"GRANT", "808", "8 FAR RD"};
  World::Run run = w.sync();
  EXPECT_EQ(run.plan.counts.toVdirNew, 1);
  EXPECT_EQ(run.plan.counts.toVdirDeleted, 1);
  EXPECT_EQ(w.hrefOf("BAKER"), "");
}

TEST(SyncEngine, UnchangedFilesAreNotRead) {
  World w = inStep();
  // The syncs inside inStep may have read files, so the count starts afresh here.
  w.vdir.reads = 0;
  w.sync();
  EXPECT_EQ(w.vdir.reads, 0);
  editFile(w, "ADAMS", {"ADAMS", "1"});
  w.sync();
  // Only the file with the raised version is read, not all three.
  EXPECT_EQ(w.vdir.reads, 1);
}

TEST(SyncEngine, AnItemTheOrganizerCannotStoreStaysInTheVdirAndIsTriedAgain) {
  World w = inStep();
  // Three items already fill the organizer, so HILL is refused for lack of room. TOO LONG is
  // refused at capacity 10 as well.
  w.organizer.capacity = 3;
  w.vdir.put({"HILL", "1"});
  w.vdir.put({"TOO LONG", "2"});
  World::Run run = w.sync();
  EXPECT_EQ(run.result.notStored, 2);
  EXPECT_EQ(run.result.notes.size(), 2u);
  EXPECT_EQ(w.organizerItems(), (std::vector<Fields>{kAdams, kBaker, kClark}));
  EXPECT_EQ(w.vdir.files.size(), 5u);
  EXPECT_NE(pqdsync::summaryLine("telephone", run.plan.counts, &run.result).find("2 not stored"), std::string::npos);

  w.organizer.capacity = 10;
  run = w.sync();
  EXPECT_EQ(run.result.notStored, 1);  // still too long
  EXPECT_EQ(w.organizerItems().size(), 4u);
  run = w.sync();
  // The plan counts what the sync will attempt, so the item shows up as new once more although the
  // organizer refuses it again; refusals are counted in result.notStored.
  EXPECT_EQ(run.plan.counts.toOrganizerNew, 1);  // and tried again
  EXPECT_EQ(w.vdir.files.size(), 5u);
}

TEST(SyncEngine, AConflictCopyTheOrganizerCannotStoreStaysInTheVdir) {
  World w = inStep();
  // The conflict needs a fourth slot for the version from the vdir. Only the other half of it can
  // be done: 888 is copied to the vdir, while 777 stays there alone.
  w.organizer.capacity = 3;
  editFile(w, "CLARK", {"CLARK", "777"});
  w.organizer.slots[w.organizerSlot("CLARK")] = Fields{"CLARK", "888"};
  World::Run run = w.sync();
  EXPECT_EQ(run.plan.counts.conflicts, 1);
  EXPECT_EQ(run.result.notStored, 1);
  EXPECT_EQ(w.organizerItems(), (std::vector<Fields>{kAdams, kBaker, {"CLARK", "888"}}));
  EXPECT_EQ(w.vdirItems(), (std::vector<Fields>{kAdams, kBaker, {"CLARK", "777"}, {"CLARK", "888"}}));
  // Next time the file is a new one that the organizer is asked to take again.
  w.organizer.capacity = 10;
  run = w.sync();
  // Had the refused copy been recorded as being on both sides, its absence from the organizer
  // would now look like a deletion and the file would be lost.
  EXPECT_EQ(run.plan.counts.toOrganizerNew, 1);
  EXPECT_EQ(w.organizerItems(), w.vdirItems());
}

TEST(SyncEngine, AnUnreadableFileIsLeftAloneWithItsItem) {
  World w = inStep();
  auto &f = w.vdir.files.at(w.hrefOf("ADAMS"));
  f.unreadable = true;
  // Without a new version the file would pass for unchanged and would not be read, so the sync
  // would not notice that it is unreadable.
  ++f.version;
  // Normally this change would be written to the file. With the file unreadable there must be no
  // step at all, neither an overwrite nor a deletion of the item.
  w.organizer.slots[w.organizerSlot("ADAMS")] = Fields{"ADAMS", "000"};
  World::Run run = w.sync();
  EXPECT_TRUE(run.plan.steps.empty());
  EXPECT_EQ(run.plan.counts.unreadable, 1);
  ASSERT_EQ(run.plan.notes.size(), 1u);
  EXPECT_NE(run.plan.notes[0].find("no END:VCARD"), std::string::npos);
  EXPECT_EQ(w.organizerItems().size(), 3u);
}

TEST(SyncEngine, KeptDeletionsStayKeptWhenTheKeptSideChanges) {
  World w = inStep();
  w.organizer.slots[w.organizerSlot("ADAMS")].reset();
  w.sync({true});
  // An edit to the side that was kept. Without keepDeleted, a deleted item whose file has changed
  // comes back to the organizer; here the deletion has to hold.
  editFile(w, "ADAMS", {"ADAMS", "123"});
  World::Run run = w.sync({true});
  EXPECT_TRUE(run.plan.steps.empty());
  EXPECT_EQ(w.organizerItems(), (std::vector<Fields>{kBaker, kClark}));
  // The same item typed in again is paired with its file, not copied.
  w.organizer.slots.push_back(Fields{"ADAMS", "123"});
  run = w.sync({true});
  EXPECT_TRUE(run.plan.steps.empty());
  EXPECT_EQ(w.vdir.files.size(), 3u);
}

struct MatchCase {
  const char *name;
  std::vector<Fields> before;  // status entries, in index order
  std::vector<Fields> now;     // organizer items, in index order
  // Position i belongs to now[i] and holds an index into before, or -1 for an item without an
  // earlier self. In the first case B is item 0 and was entry 1, so the list starts with 1.
  std::vector<int> expected;   // entry of each item
  // Choices between equally good candidates. The pair is still made, in index order, and the tie
  // is reported.
  int ties;
};

// Equal content is matched first, then NAME, then likeness of the remaining fields, of which at
// least half must agree. A/1/X and B/1/Y agree in one of two and are paired; A/1/X/P and B/1/Y/Q
// agree in one of three and are not. With entries A/1 and A/2, item A/2 takes entry 1 by content,
// which leaves A/7 only entry 0 and so no tie.
TEST(SyncMatching, ItemsFindTheirEarlierSelves) {
  const std::vector<MatchCase> cases = {
      {"unchanged, moved in the list", {{"A", "1"}, {"B", "2"}}, {{"B", "2"}, {"A", "1"}}, {1, 0}, 0},
      {"a changed number by NAME", {{"A", "1"}, {"B", "2"}}, {{"A", "9"}, {"B", "2"}}, {0, 1}, 0},
      {"a changed name by the other fields",
       {{"A", "1", "X"}, {"B", "2", "Y"}},
       {{"C", "2", "Y"}, {"A", "1", "X"}},
       {1, 0},
       0},
      {"equal names in index order", {{"A", "1"}, {"A", "2"}}, {{"A", "8"}, {"A", "9"}}, {0, 1}, 1},
      {"an equal name taken by content first", {{"A", "1"}, {"A", "2"}}, {{"A", "2"}, {"A", "7"}}, {1, 0}, 0},
      {"too little alike", {{"A", "1", "X", "P"}}, {{"B", "1", "Y", "Q"}}, {-1}, 0},
      {"half alike is enough", {{"A", "1", "X"}}, {{"B", "1", "Y"}}, {0}, 0},
      {"two equally close", {{"A", "1"}, {"B", "1"}}, {{"C", "1"}}, {0}, 1},
      {"new and gone", {{"A", "1"}}, {{"Z", "5"}}, {-1}, 0},
  };
  for (const MatchCase &c : cases) {
    std::vector<pqdsync::StatusEntry> entries;
    for (const Fields &f : c.before) {
      pqdsync::StatusEntry e;
      e.fields = f;
      entries.push_back(e);
    }
    std::vector<pqdsync::OrganizerItem> items;
    for (const Fields &f : c.now) {
      items.push_back({f});
    }
    pqdsync::OrganizerMatch m =
        pqdsync::matchOrganizer(synctest::telephoneRules(), items, entries, std::vector<bool>(items.size()),
                                std::vector<bool>(entries.size()));
    EXPECT_EQ(m.entryOfItem, c.expected) << c.name;
    EXPECT_EQ(static_cast<int>(m.ties.size()), c.ties) << c.name;
  }
}

// Fields 0 and 1, date and start, play the part that NAME plays for the telephone list.
TEST(SyncMatching, ScheduleItemsByDateAndStartTime) {
  // DATE, START, END, TEXT: an untimed pair on one date ties.
  pqdsync::ModeRules rules{"schedule", {0, 1}};
  std::vector<pqdsync::StatusEntry> entries(3);
  entries[0].fields = {"2027-01-05", "09:00", "10:00", "DENTIST"};
  entries[1].fields = {"2027-01-05", "", "", "CALL MUM"};
  entries[2].fields = {"2027-01-05", "", "", "BUY MILK"};
  std::vector<pqdsync::OrganizerItem> items = {{{"2027-01-05", "09:00", "11:00", "DENTIST"}},
                                               {{"2027-01-06", "09:00", "10:00", "DENTIST"}},
                                               {{"2027-01-05", "", "", "CALL DAD"}},
                                               {{"2027-01-05", "", "", "BUY BREAD"}}};
  pqdsync::OrganizerMatch m = pqdsync::matchOrganizer(rules, items, entries, std::vector<bool>(4), std::vector<bool>(3));
  // Item 0 keeps entry 0 by date and start though its end moved. Item 1 has the end and text of
  // that entry but another date, and finds it taken. The two untimed items fit entries 1 and 2
  // equally well, so they are paired in index order with a single tie, whatever their texts say.
  EXPECT_EQ(m.entryOfItem, (std::vector<int>{0, -1, 1, 2}));
  EXPECT_EQ(m.ties.size(), 1u);
}

// A sync stopped after each of its actions in turn, then run again: the end
// is the same as an uninterrupted sync's, nothing doubled and nothing lost.
TEST(SyncCrash, ASyncCutShortIsFinishedByTheNextWithoutDuplicates) {
  // Builds the same starting point for each round. The changes cover new items both ways, a
  // rename, a conflict and a deletion, so the cut falls between steps of different kinds.
  auto prepare = [] {
    World w = inStep();
    w.organizer.slots.push_back(Fields{"DAVIS", "444"});                             // new here
    w.vdir.put({"EVANS", "555"});                                                     // new there
    w.organizer.slots[w.organizerSlot("ADAMS")] = Fields{"ADAMS-JONES", "111", "1 HIGH ST"};  // renamed here
    editFile(w, "BAKER", {"BAKER", "777", "2 LOW ST"});                               // conflict
    w.organizer.slots[w.organizerSlot("BAKER")] = Fields{"BAKER", "888", "2 LOW ST"};
    w.vdir.files.erase(w.hrefOf("CLARK"));                                           // deleted there
    return w;
  };
  World clean = prepare();
  World::Run full = clean.sync();
  ASSERT_TRUE(full.result.statusWritten);
  // The steps, the vdir's commit, saving the data set, the status.
  const int actions = static_cast<int>(full.plan.steps.size()) + 3;
  // k is the number of actions allowed before the stop. 0 stops before the first one, and k equal
  // to actions lets the sync run to its end, the only round in which the status is written.
  for (int k = 0; k <= actions; ++k) {
    World w = prepare();
    World::Run cut = w.sync({}, k);
    EXPECT_EQ(cut.result.statusWritten, k >= actions) << k;
    // Runs without a limit. Steps done before the cut are not in the status, so copies already
    // made must be recognized by their content, or DAVIS and EVANS would be doubled.
    w.sync();
    EXPECT_EQ(w.organizerItems(), clean.organizerItems()) << "stopped after " << k;
    EXPECT_EQ(w.vdirItems(), clean.vdirItems()) << "stopped after " << k;
    // A third sync with an empty plan shows that the status written by the second one agrees with
    // both sides.
    EXPECT_TRUE(w.sync().plan.steps.empty()) << k;
  }
}

}  // namespace
