// The Business card library seen from outside: the employer index and the
// stepping through an employer's cards, storing with both keys required, the
// search lines, deleting and editing with the group head flags in the mark
// file, and the FREE titles beside the Telephone directory's.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/scenario/scenario_files.h"
#include "tests/scenario/scenario_runner.h"

using namespace scenariofiles;

namespace {

// Flags that share an index word with the record number: kHead sits on the first card of each
// employer's group. A head card in record 2 is 0x4002, and the same card marked would be 0xC002.
constexpr int kHead = 0x4000;
constexpr int kMark = 0x8000;

// Records in file order and the display order as IndexWords.
void writeCards(const Scenario &scenario, const std::vector<std::string> &records, const std::vector<int> &order) {
  writeDataSet(scenario, "PQDTOOL.BSI", "PQDTOOL.BMK", records, order);
}

// Forty employers FIRM00 .. FIRM39 of one card each: more than a page.
void writeFortyFirms(const Scenario &scenario) {
  // The two-digit number makes the alphabetical order equal the file order, so the order list can
  // simply count up. Record numbers start at 1, and each card is alone in its group, so each word
  // carries kHead: FIRM00 is 0x4001 and FIRM39 is 0x4028.
  std::vector<std::string> records;
  std::vector<int> order;
  for (int i = 0; i < 40; ++i) {
    char employer[16];
    std::snprintf(employer, sizeof employer, "FIRM%02d", i);
    records.push_back(record({employer, "X"}));
    order.push_back(kHead | (i + 1));
  }
  writeCards(scenario, records, order);
}

// Three cards of ACME and two of BETA, in display order.
void writeFiveCards(const Scenario &scenario) {
  // Records 1 and 4 open the two groups and so carry kHead. The display order equals the file
  // order here, which lets the tests below tell a changed order from a moved record.
  writeCards(scenario,
             {record({"ACME", "ADAMS", "111"}), record({"ACME", "BAKER", "222"}), record({"ACME", "COOK", "333"}),
              record({"BETA", "DAVIS", "444"}), record({"BETA", "EVANS", "555"})},
             {kHead | 1, 2, 3, kHead | 4, 5});
}

// The cards are typed out of order on purpose: SMITH first, then ADAMS, who must go in front of
// him, then JONES at a second employer. F7 before the last F4 marks JONES, which accounts for
// MARKED 1 on the home view and for kMark in the last index word.
TEST(BusinessCardScenario, TypedCardsAreFiledByEmployerThenNameWithTheirGroupHeads) {
  Scenario scenario;
  ScenarioResult result = scenario.run(std::string(
      "key F2\n"
      "expectpx 24 296 \"BUSINESS CARD\"\n"
      "expect 4 4 \"*** BUSINESS CARD LIBRARY ***\"\n"
      "expect 7 4 \"EMPLOYER            0\"\n"
      "expect 9 4 \"DATA ITEMS          0\"\n"
      "expect 11 4 \"MARKED              0\"\n"
      "key F2\n"
      "type \"ACME\"\n"
      "key F3\n"
      "expect 7 29 \"NAME\"\n"
      "type \"SMITH\"\n"
      "key F3\n"
      "expect 8 23 \"TEL NUMBER\"\n"
      "type \"555\"\n"
      "key F4\n"
      "expectpx 200 268 \"D  A  T  A  \"\n"
      "expect 4 2 \"ACME\"\n"
      "expect 6 25 \"EMPLOYER\"\n"
      "expect 7 36 \"SMITH\"\n"
      "# without a NAME nothing is stored and the input stays\n"
      "key F1\n"
      "type \"ACME\"\n"
      "key F3 F4\n"
      "expectpx 200 268 \"D A T A   I N P U T\"\n"
      "expect 6 36 \"ACME\"\n"
      "type \"ADAMS\"\n"
      "key F4\n"
      "expect 7 36 \"ADAMS\"\n"
      "key F1\n"
      "type \"BETA\"\n"
      "key F3\n"
      "type \"JONES\"\n"
      "key F7 F4\n"
      "key F2 Esc\n"
      "expect 7 4 \"EMPLOYER            2\"\n"
      "expect 9 4 \"DATA ITEMS          3\"\n"
      "expect 11 4 \"MARKED              1\"\n") +
                                       kLeave);
  // ASSERT stops here when the script failed, with the runner's output as the message, so the
  // files are not examined after a broken run.
  ASSERT_EQ(result.exitCode, 0) << result.output;
  std::string data = scenario.readFile("PQDTOOL.BSI");
  // Three cards and one closing slot, 384 bytes each. The size is checked first because the lines
  // below read up to slot 4.
  ASSERT_GE(data.size(), 4u * 384);
  // The data file keeps the order of typing; only the mark file holds the sorted order. SMITH
  // therefore stays in record 1 although ADAMS is shown before him.
  EXPECT_EQ(recordAt(data, 1), record({"ACME", "SMITH", "555"}));
  EXPECT_EQ(recordAt(data, 2), record({"ACME", "ADAMS"}));
  EXPECT_EQ(recordAt(data, 3), record({"BETA", "JONES"}));
  // The slot after the last card is filled with 0xFF.
  EXPECT_EQ(recordAt(data, 4), std::string(384, '\xFF'));
  // ADAMS sorts before SMITH and took the head flag from it.
  EXPECT_EQ(markWords(scenario.readFile("PQDTOOL.BMK")), (std::vector<int>{kHead | 2, 1, kHead | kMark | 3}));
}

// Shifted cursor keys go from employer to employer and land on the first card of the group, while
// plain ones stay inside the group and stop at its ends. S-Up from EVANS thus shows ADAMS, not
// COOK where ACME was left. Text rows are 14 pixels high and counted from the top, pixels from the
// bottom: y 285 lies in row 4 (ACME) and y 270 in row 5 (BETA).
TEST(BusinessCardScenario, EmployerIndexListsGroupsAndTheCursorKeysStepThroughOneEmployer) {
  Scenario scenario;
  // The script ends with a click, which no other script in this file does, so the settings are
  // written before the run.
  scenario.writeSettings(1, 1, 1, 1, 1);  // a bus mouse
  writeFiveCards(scenario);
  ScenarioResult result = scenario.run(std::string(
      "key F2\n"
      "expect 7 4 \"EMPLOYER            2\"\n"
      "expect 9 4 \"DATA ITEMS          5\"\n"
      "key S-Down\n"
      "expectpx 24 296 \" I N D E X   \"\n"
      "expect 4 2 \"ACME                            \"\n"
      "expect 5 2 \"BETA                            \"\n"
      "expect 6 2 \"                                \"\n"
      "key S-Down\n"
      "expect 7 36 \"ADAMS\"\n"
      "expectcolour 20 285 4\n"
      "key Down\n"
      "expect 7 36 \"BAKER\"\n"
      "key Down\n"
      "expect 7 36 \"COOK\"\n"
      "# the last card of ACME: the next card heads BETA\n"
      "key Down\n"
      "expect 7 36 \"COOK\"\n"
      "key PgUp\n"
      "expect 7 36 \"BAKER\"\n"
      "key Up Up\n"
      "expect 7 36 \"ADAMS\"\n"
      "key S-Down\n"
      "expect 7 36 \"DAVIS\"\n"
      "expectcolour 20 270 4\n"
      "key Down\n"
      "expect 7 36 \"EVANS\"\n"
      "key Down S-Down\n"
      "expect 7 36 \"EVANS\"\n"
      "key S-Up\n"
      "expect 7 36 \"ADAMS\"\n"
      "# a click on an employer line\n"
      "click 20 270\n"
      "expect 7 36 \"DAVIS\"\n") +
                                       kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// The list shows 17 lines, rows 4 to 20, so the last full page of 40 firms starts at FIRM23. A
// page up goes from 23 to 6 and then stops at 0. Paging down from FIRM16 gives 33, and a further
// page would pass the end, so the window stays there with FIRM39 in row 10 and blanks below.
TEST(BusinessCardScenario, EmployerWindowSlidesOneLineAndOnePageBothWays) {
  Scenario scenario;
  writeFortyFirms(scenario);
  ScenarioResult result = scenario.run(std::string(
      "key F2 S-Up\n"
      "expect 4 2 \"FIRM23\"\n"
      "expect 20 2 \"FIRM39\"\n"
      "key S-Up\n"
      "expect 6 36 \"FIRM39\"\n"
      "key S-Down\n"
      "expect 6 36 \"FIRM39\"\n"
      "key S-PgUp\n"
      "expect 4 2 \"FIRM06\"\n"
      "expect 6 36 \"FIRM06\"\n"
      "key S-PgUp\n"
      "expect 4 2 \"FIRM00\"\n"
      "key S-PgUp\n"
      "expect 4 2 \"FIRM00\"\n"
      "key S-PgDn\n"
      "expect 4 2 \"FIRM17\"\n"
      "expect 6 36 \"FIRM17\"\n"
      "key S-Up\n"
      "expect 4 2 \"FIRM16\"\n"
      "expect 6 36 \"FIRM16\"\n"
      "key S-PgDn S-PgDn\n"
      "expect 4 2 \"FIRM33\"\n"
      "expect 10 2 \"FIRM39\"\n"
      "expect 11 2 \"        \"\n") +
                                       kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// The same text BET finds nothing by NAME but lists both BETA cards after Right and F7. Closing
// the list with F7 must keep the card reached in it: EVANS stays on show, BETA is highlighted in
// the index, and Up then steps to DAVIS within that employer.
TEST(BusinessCardScenario, SearchListsCardsByNameAndClosesToTheirEmployer) {
  Scenario scenario;
  writeFiveCards(scenario);
  ScenarioResult result = scenario.run(std::string(
      "key F2\n"
      "# a single-term SEARCH looks at the NAME, not at the EMPLOYER\n"
      "type \"BET\"\n"
      "key F8\n"
      "expect 6 36 \"DATA ITEM NOT FOUND !!\"\n"
      "key Right F7\n"
      "expect 4 2 \"DAVIS                        444\"\n"
      "expect 5 2 \"EVANS                        555\"\n"
      "key S-Down S-Down\n"
      "expect 7 36 \"EVANS\"\n"
      "key F7\n"
      "expect 4 2 \"ACME\"\n"
      "expect 5 2 \"BETA\"\n"
      "expect 7 36 \"EVANS\"\n"
      "expectcolour 20 270 4\n"
      "key Up\n"
      "expect 7 36 \"DAVIS\"\n"
      "key Esc\n"
      "type \"CO\"\n"
      "key F8\n"
      "expect 4 2 \"COOK\"\n") +
                                       kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// Two changes to the groups in one run: the head of ACME is deleted, so BAKER has to take over the
// flag, and EVANS leaves BETA for a new employer, where he is a head himself. The four BS remove
// the letters of BETA before ZULU is typed.
TEST(BusinessCardScenario, DeletingAHeadAndMovingALoneCardKeepTheFlagsInTheMarkFile) {
  Scenario scenario;
  writeFiveCards(scenario);
  ScenarioResult result = scenario.run(std::string(
      "key F2 S-Down S-Down\n"
      "key F2 F6\n"
      "type \"5\"\n"
      "type \"y\"\n"
      "expect 7 36 \"BAKER\"\n"
      "# EVANS moves to a firm of its own\n"
      "key S-Down Down\n"
      "expect 7 36 \"EVANS\"\n"
      "key F6\n"
      "type \"4\"\n"
      "key BS BS BS BS\n"
      "type \"ZULU\"\n"
      "key F4\n"
      "expect 6 36 \"ZULU\"\n"
      "key F2 Esc\n"
      "expect 7 4 \"EMPLOYER            3\"\n"
      "key S-Down\n"
      "expect 6 2 \"ZULU\"\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // ADAMS (record 1) went: EVANS (record 5) moved into its slot.
  std::string data = scenario.readFile("PQDTOOL.BSI");
  // Deleting fills the gap with the last record, so a record number is not a lasting name for a
  // card: EVANS was number 5 and is now number 1, and the index words have to follow.
  EXPECT_EQ(recordAt(data, 1), record({"ZULU", "EVANS", "555"}));
  // The start is H1 2 3 H4 5, with H for kHead. Without ADAMS it becomes H2 3 H4 1, record 5 being
  // renumbered to 1; the move to ZULU then makes the last word H1.
  EXPECT_EQ(markWords(scenario.readFile("PQDTOOL.BMK")), (std::vector<int>{kHead | 2, 3, kHead | 4, kHead | 1}));
}

// FREE 1 is renamed to WEB among the business cards, then the Telephone directory is opened in the
// same run and must still show FREE 1. The six BS clear the old title, its space included.
TEST(BusinessCardScenario, FreeTitlesAreTheBusinessCardsOwnBesideTheTelephones) {
  Scenario scenario;
  ScenarioResult result = scenario.run(std::string(
      "key F2 F2 F6\n"
      "type \"1\"\n"
      "key BS BS BS BS BS BS\n"
      "type \"WEB\"\n"
      "key F4\n"
      "type \"ACME\"\n"
      "key F3 F3 F3 F3 F3 F3 F3 F3 F3\n"
      "expect 15 30 \"WEB\"\n"
      "key F2 Esc\n"
      "key F9 F9 F1\n"
      "key S-Down\n"
      "key F2\n"
      "type \"N\"\n"
      "key F3 F3 F3\n"
      "expect 9 27 \"FREE 1\"\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  std::string titles = scenario.readFile("PQDTOOL.NAM");
  // The exact size is asserted first, since substr throws when its start lies beyond the end of
  // the string.
  ASSERT_EQ(titles.size(), 384u);
  // The first half, up to byte 192, still starts with 0xFF: the rename wrote no title there.
  EXPECT_EQ(titles[0], '\xFF');
  // The business card titles begin at byte 192. The explicit length 4 keeps the closing zero byte
  // in the expected string; without it the constructor would stop after WEB and the comparison
  // would fail.
  EXPECT_EQ(titles.substr(192, 4), std::string("WEB\0", 4));
}

// One edit changes the employer of three cards at once. The first attempt picks a field that no
// card has filled and must lead back to the home view with nothing changed; the second renames
// ACME to ZULU, which sorts after BETA, so the whole group changes place while the employer count
// stays at 2.
TEST(BusinessCardScenario, MultipleEditRenamesAnEmployerAndTheCardsMoveTogether) {
  Scenario scenario;
  writeFiveCards(scenario);
  ScenarioResult result = scenario.run(std::string(
      "key F2 F2 F6\n"
      "type \"2\"\n"
      "expectpx 308 268 \"MULTIPLE DATA ITEM EDIT\"\n"
      "expect 6 36 \"EMPLOYER\"\n"
      "expect 20 36 \"FREE 6\"\n"
      "# no card has a TELEX NUMBER\n"
      "key Down Down Down Down Down Down Down F4\n"
      "expect 6 36 \"DATA ITEM NOT FOUND !!\"\n"
      "key Esc\n"
      "expect 4 4 \"*** BUSINESS CARD LIBRARY ***\"\n"
      "key F6\n"
      "type \"2\"\n"
      "key F4\n"
      "expectpx 24 296 \" I N D E X   \"\n"
      "expect 4 2 \"ACME\"\n"
      "expect 5 2 \"BETA\"\n"
      "expect 6 36 \"ACME\"\n"
      "type \"ZULU\"\n"
      "key F4\n"
      "# the list is built again: ACME went after BETA\n"
      "expect 4 2 \"BETA\"\n"
      "expect 5 2 \"ZULU\"\n"
      "expect 6 2 \"    \"\n"
      "key S-Down\n"
      "expect 6 36 \"ZULU\"\n"
      "key Esc\n"
      "expect 7 4 \"EMPLOYER            2\"\n"
      "key S-Down S-Down S-Down\n"
      "expect 6 36 \"ZULU\"\n"
      "expect 7 36 \"ADAMS\"\n"
      "key Down Down\n"
      "expect 7 36 \"COOK\"\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // Only the index is rearranged: BETA's words 4 and 5 come first, then 1, 2 and 3 in their old
  // sequence. Both groups keep their flag on the same card as before.
  EXPECT_EQ(markWords(scenario.readFile("PQDTOOL.BMK")), (std::vector<int>{kHead | 4, 5, kHead | 1, 2, 3}));
  EXPECT_EQ(recordAt(scenario.readFile("PQDTOOL.BSI"), 1), record({"ZULU", "ADAMS", "111"}));
}

// An edit of several cards is not all or nothing: BOB's card takes the new employer, ANN's keeps
// the old one, and the message counts the one left out. ANN's fields hold 4 + 3 + 375 = 382
// characters, leaving two bytes of the 384, while MEGACORP is four letters longer than ACME.
TEST(BusinessCardScenario, MultipleEditSaysHowManyCardsCouldNotTakeTheValue) {
  Scenario scenario;
  // ANN's card fills its 384 bytes: a longer employer cannot go in.
  writeCards(scenario, {record({"ACME", "ANN", std::string(375, 'X')}), record({"ACME", "BOB"})},
             {kHead | 1, 2});
  ScenarioResult result = scenario.run(std::string(
      "key F2 F2 F6\n"
      "type \"2\"\n"
      "key F4\n"
      "type \"MEGACORP\"\n"
      "key F4\n"
      "expect 6 36 \"1 DATA ITEMS NOT CHANGED !!\"\n"
      "key Esc\n"
      "expect 4 2 \"ACME\"\n"
      "expect 5 2 \"MEGACORP\"\n"
      "key Esc\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  std::string data = scenario.readFile("PQDTOOL.BSI");
  // The card that was too full must be unchanged to the last byte, not cut to make room.
  EXPECT_EQ(recordAt(data, 1), record({"ACME", "ANN", std::string(375, 'X')}));
  EXPECT_EQ(recordAt(data, 2), record({"MEGACORP", "BOB"}));
}

}  // namespace

namespace {

// FILE CHANGE in both modes: the mode goes on in the files of the new name.
TEST(CardModesScenario, FileChangeOpensTheModesFilesUnderTheNewName) {
  // One row of the table for each mode; the loop below builds the script from it.
  struct Case {
    const char *name;
    const char *modeKey;
    const char *typed;  // keys that type and store one item
    const char *dataFile;
    std::string record;
    int countRow;  // of "DATA ITEMS" on the home view
  };
  // A business card needs both EMPLOYER and NAME before it is stored, so its keys fill two fields
  // where the memo fills one. DATA ITEMS is in row 9 for the cards because EMPLOYER has row 7
  // there.
  const Case cases[] = {
      {"business cards", "F2", "type \"ACME\"\nkey F3\ntype \"ANN\"\nkey F4\n", "SUB/NEW.BSI",
       record({"ACME", "ANN"}), 9},
      {"memos", "F3", "type \"NOTE\"\nkey F4\n", "SUB/NEW.MEM", record({"NOTE"}), 7},
  };
  for (const Case &c : cases) {
    // Names the case in a failure message, as both cases share the same assertions. A failed
    // ASSERT still leaves the whole test, so the memo case does not run after a failed card case.
    SCOPED_TRACE(c.name);
    Scenario scenario;
    // The new name leads into SUB, so the directory is made before the program runs.
    std::filesystem::create_directory(scenario.data() + "/SUB");
    // Seven BS clear the seven letters of PQDTOOL. The count of 0 is checked before anything is
    // typed, which shows that the new file starts empty.
    ScenarioResult result = scenario.run(std::string("key ") + c.modeKey + " F6\n" +
                                         "type \"0\"\n"
                                         "key BS BS BS BS BS BS BS\n"
                                         "type \"SUB\\\\NEW\"\n"
                                         "key Enter\n"
                                         "expect " + std::to_string(c.countRow) +
                                         " 4 \"DATA ITEMS          0\"\n"
                                         "key F2\n" +
                                         c.typed + kLeave);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // Only the first slot is compared; what follows the stored item is left open.
    EXPECT_EQ(scenario.readFile(c.dataFile).substr(0, 384), c.record);
    // Dropping the four characters of SUB/ leaves NEW.BSI or NEW.MEM, which must not turn up in
    // the data directory itself.
    EXPECT_FALSE(scenario.exists(std::string(c.dataFile).substr(4)));
  }
}

}  // namespace

namespace {

// Unlike the employer index, this list opens with its first group already chosen and moves the
// choice and the window separately.
TEST(BusinessCardScenario, MultipleEditGroupListScrollsByALineAndByAPage) {
  Scenario scenario;
  writeFortyFirms(scenario);
  std::string down16;
  // Sixteen steps take the choice from FIRM00 to FIRM16 in row 20, the last of the 17 lines,
  // without scrolling. The next step is the first that has to move the window.
  for (int i = 0; i < 16; ++i) {
    down16 += "key S-Down\n";
  }
  // A page moves the choice by 17: FIRM17 to FIRM34, then 51 is cut to FIRM39 with the window at
  // 23 to 39. Going back gives 22, 5 and 0. At y 60 the colour is read in row 20, at y 74 in row
  // 19, so the highlight must cover the chosen line and not the one above.
  ScenarioResult result = scenario.run("key F2 F2 F6\ntype \"2\"\nkey F4\n" + down16 +
                                       "expect 20 2 \"FIRM16\"\n"
                                       "expectcolour 20 60 4\n"
                                       "key S-Down\n"
                                       "expect 4 2 \"FIRM01\"\n"
                                       "expect 20 2 \"FIRM17\"\n"
                                       "expect 6 36 \"FIRM17\"\n"
                                       "key S-PgDn\n"
                                       "# the row that left the list is not drawn over the title\n"
                                       "expectpx 24 296 \" I N D E X   \"\n"
                                       "expect 6 36 \"FIRM34\"\n"
                                       "expect 20 2 \"FIRM34\"\n"
                                       "expectcolour 20 60 4\n"
                                       "expectcolour 20 74 0\n"
                                       "key S-PgDn\n"
                                       "expect 6 36 \"FIRM39\"\n"
                                       "expect 4 2 \"FIRM23\"\n"
                                       "key S-PgUp\n"
                                       "expect 6 36 \"FIRM22\"\n"
                                       "expect 4 2 \"FIRM06\"\n"
                                       "key S-PgUp S-PgUp\n"
                                       "expect 6 36 \"FIRM00\"\n"
                                       "expect 4 2 \"FIRM00\"\n"
                                       "key Esc\n" +
                                       kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

}  // namespace
