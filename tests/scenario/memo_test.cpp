// The Memo seen from outside: memos in the order they are given, INSERT SET
// before the current one, an edit that keeps its place, the continuous text
// column scrolled across the ends of memos with the index following it, and
// the search over memo texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scenario/scenario_files.h"
#include "tests/scenario/scenario_runner.h"

using namespace scenariofiles;

namespace {

// Makes a stored memo from readable text: a tilde stands for the line break byte 0x8F, so a memo
// text here cannot contain a real tilde. The replacement comes before padding, which fills the
// record up.
std::string memo(const std::string &text) {
  std::string r = text;
  for (char &c : r) {
    if (c == '~') {
      c = '\x8F';
    }
  }
  return padRecord(r);
}

// Stores the memos so that the order list is simply 1, 2, 3 and so on. Record numbers start at 1,
// hence the + 1 on the zero-based index.
void writeMemos(const Scenario &scenario, const std::vector<std::string> &texts) {
  std::vector<std::string> records;
  std::vector<int> order;
  for (size_t i = 0; i < texts.size(); ++i) {
    records.push_back(memo(texts[i]));
    order.push_back(static_cast<int>(i) + 1);
  }
  writeDataSet(scenario, "PQDTOOL.MEM", "PQDTOOL.MMK", records, order);
}

// New memos are added at the end of the data file whatever their place in the list; the place
// lives in the mark file alone. The three Enters after ALPHA must not be stored as line breaks.
TEST(MemoScenario, MemosKeepTheOrderGivenAndInsertSetGoesBeforeTheCurrentOne) {
  Scenario scenario;
  ScenarioResult result = scenario.run(std::string(
      "key F3\n"
      "expectpx 32 296 \"M E M O\"\n"
      "expect 4 10 \"*** MEMO ***\"\n"
      "expect 7 4 \"DATA ITEMS          0\"\n"
      "expect 9 4 \"MARKED              0\"\n"
      "key F2\n"
      "expectpx 308 268 \"DATA INPUT  \"\n"
      "expect 23 1 \"F1-CLEAR   F3-INSERT SET\"\n"
      "type \"ZULU\"\n"
      "key F4\n"
      "expectpx 308 268 \"D  A  T  A  \"\n"
      "expect 4 2 \"ZULU\"\n"
      "expect 6 36 \"ZULU\"\n"
      "# nothing typed but line breaks: nothing happens\n"
      "key F1 Enter Enter F4\n"
      "expectpx 308 268 \"DATA INPUT  \"\n"
      "key F1\n"
      "type \"ALPHA\"\n"
      "key Enter Enter Enter F4\n"
      "key F1\n"
      "type \"MIKE\"\n"
      "key F7 F4\n"
      "expect 4 2 \"ZULU\"\n"
      "expect 5 2 \"ALPHA\"\n"
      "expect 6 2 \"MIKE\"\n"
      "expectcolour 200 255 4\n"
      "# MIKE is current: INSERT SET puts the new memo third\n"
      "key F1\n"
      "type \"BRAVO\"\n"
      "key F3\n"
      "expect 6 2 \"BRAVO\"\n"
      "expect 7 2 \"MIKE\"\n"
      "expect 6 36 \"BRAVO\"\n"
      "expect 7 36 \"MIKE\"\n"
      "# an edit keeps the place even when the first line changes\n"
      "key S-Up F6\n"
      "type \"4\"\n"
      "key Del Del Del Del Del\n"
      "type \"AAA\"\n"
      "key F4\n"
      "expect 5 2 \"AAA\"\n"
      "key F2 Esc\n"
      "expect 7 4 \"DATA ITEMS          4\"\n"
      "expect 9 4 \"MARKED              1\"\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  std::string data = scenario.readFile("PQDTOOL.MEM");
  // Four memos and the 0xFF record that ends the list make five records, 1920 bytes.
  ASSERT_GE(data.size(), 5u * 384);
  EXPECT_EQ(data.substr(0, 5 * 384),
            memo("ZULU") + memo("AAA") + memo("MIKE") + memo("BRAVO") + std::string(384, '\xFF'));
  // The records were written as ZULU 1, ALPHA 2 (now AAA), MIKE 3 and BRAVO 4. BRAVO went in
  // before MIKE, so the order reads 1, 2, 4, 3. The 0x8000 bit is the mark MIKE got from F7, and
  // it moves along with the record number.
  EXPECT_EQ(markWords(scenario.readFile("PQDTOOL.MMK")), (std::vector<int>{1, 2, 4, 3 | 0x8000}));
}

// The column is 32 characters wide, so the first memo's 40 take 32 + 8 on two rows. TWO and LINES
// take two more and the other 18 memos one each, 22 rows in all. Counted from 0, MEMO 14 is row
// 15, so a page is 15 rows. The next PgDn would reach row 30 and stops at row 21, MEMO 20. The
// index holds 17 lines and so shows MEMO 4 to 20.
TEST(MemoScenario, TheTextColumnRunsAcrossMemoEndsBothWaysAndTheIndexFollows) {
  Scenario scenario;
  std::vector<std::string> texts = {"0123456789012345678901234567890123456789", "TWO~LINES"};
  for (int i = 3; i <= 20; ++i) {
    texts.push_back("MEMO " + std::to_string(i));
  }
  writeMemos(scenario, texts);
  ScenarioResult result = scenario.run(std::string(
      "key F3 S-Down S-Down\n"
      "# forty characters take two rows; the next memo starts on the third\n"
      "expect 6 36 \"01234567890123456789012345678901\"\n"
      "expect 7 36 \"23456789 \"\n"
      "expect 8 36 \"TWO\"\n"
      "expect 9 36 \"LINES\"\n"
      "expect 10 36 \"MEMO 3\"\n"
      "key Down\n"
      "expect 6 36 \"23456789\"\n"
      "expectcolour 200 285 4\n"
      "key Down\n"
      "expect 6 36 \"TWO\"\n"
      "expectcolour 200 285 0\n"
      "expectcolour 200 270 4\n"
      "key Up\n"
      "expect 6 36 \"23456789\"\n"
      "expectcolour 200 285 4\n"
      "key Up Up\n"
      "expect 6 36 \"01234567890123456789012345678901\"\n"
      "# a page down by as many rows as the panel holds\n"
      "key PgDn\n"
      "expect 6 36 \"MEMO 14\"\n"
      "key PgDn\n"
      "# the index page follows the memo on the top row, one line at a time\n"
      "expect 4 2 \"MEMO 4\"\n"
      "expect 20 2 \"MEMO 20\"\n"
      "expect 6 36 \"MEMO 20\"\n"
      "expect 7 36 \"      \"\n"
      "key Down\n"
      "expect 6 36 \"MEMO 20\"\n"
      "key PgUp PgUp PgUp\n"
      "expect 6 36 \"01234567890123456789012345678901\"\n"
      "expect 4 2 \"01234567890123456789012345678901\"\n") +
                                       kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// F8 matches at the start of the text, so MILK finds just MILK SHAKE. F7 matches anywhere, the
// second line of a memo included, and finds all three. The text column then runs through the hits,
// and the index highlight at y 270, text row 5, follows the step down to CALL BOB.
TEST(MemoScenario, SearchFindsTextAtTheStartOrAnywhereAndShowsTheHitsInOneColumn) {
  Scenario scenario;
  writeMemos(scenario, {"BUY MILK", "CALL BOB~ABOUT MILK", "MILK SHAKE"});
  ScenarioResult result = scenario.run(std::string(
      "key F3\n"
      "type \"MILK\"\n"
      "key F8\n"
      "expect 4 2 \"MILK SHAKE\"\n"
      "expect 5 2 \"          \"\n"
      "key Esc\n"
      "type \"MILK\"\n"
      "# COMBINE does nothing in the Memo\n"
      "key F4\n"
      "key F7\n"
      "expect 4 2 \"BUY MILK\"\n"
      "expect 5 2 \"CALL BOB\"\n"
      "expect 6 2 \"MILK SHAKE\"\n"
      "key S-Down\n"
      "expect 6 36 \"BUY MILK\"\n"
      "expect 7 36 \"CALL BOB\"\n"
      "expect 8 36 \"ABOUT MILK\"\n"
      "expect 9 36 \"MILK SHAKE\"\n"
      "key Down\n"
      "expectcolour 200 270 4\n") +
                                       kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// The copy becomes the fourth memo and the current one, so two S-Up lead back to BRAVO. After the
// deletion the memo that followed, CHARLIE, is shown, with the copy below it.
TEST(MemoScenario, CopyStoresAtTheEndAndDeleteShowsTheNextMemo) {
  Scenario scenario;
  writeMemos(scenario, {"ALPHA", "BRAVO", "CHARLIE"});
  ScenarioResult result = scenario.run(std::string(
      "key F3 S-Down S-Down\n"
      "key F2 F6\n"
      "type \"6\"\n"
      "expectpx 308 268 \"DATA INPUT  \"\n"
      "expect 6 36 \"ALPHA\"\n"
      "key F4\n"
      "expect 7 2 \"ALPHA\"\n"
      "expect 6 36 \"ALPHA\"\n"
      "key S-Up S-Up\n"
      "expect 6 36 \"BRAVO\"\n"
      "key F6\n"
      "type \"5\"\n"
      "type \"y\"\n"
      "expect 5 2 \"CHARLIE\"\n"
      "expect 6 36 \"CHARLIE\"\n"
      "expect 7 36 \"ALPHA\"\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // BRAVO's record took the copy, the last record of the file.
  EXPECT_EQ(scenario.readFile("PQDTOOL.MEM").substr(0, 4 * 384),
            memo("ALPHA") + memo("ALPHA") + memo("CHARLIE") + std::string(384, '\xFF'));
  // Before the deletion the order is 1, 2, 3, 4. Taking out BRAVO leaves 1, 3, 4, and as record 4
  // moves into the free place 2, its entry has to become 2 as well. A stale 4 would point at the
  // end record.
  EXPECT_EQ(markWords(scenario.readFile("PQDTOOL.MMK")), (std::vector<int>{1, 3, 2}));
}

}  // namespace

namespace {

// INSERT SET typed over a result list: before the current hit, or at the end
// when no hit is current.
TEST(MemoScenario, InsertSetOverAResultListGoesBeforeTheCurrentHitOrToTheEnd) {
  // The expected order is that of the whole list, not of the results. With the second hit current,
  // NEW goes right before FOUR MILK and so after THREE, which is no hit at all.
  struct Case {
    const char *name;
    const char *keys;  // after the search
    std::vector<std::string> order;
  };
  const Case cases[] = {
      // The search line typed before F2 begins the new memo.
      {"no hit current", "", {"ONE", "TWO MILK", "THREE", "FOUR MILK", "MILKNEW"}},
      {"the second hit current", "key S-Down S-Down\n", {"ONE", "TWO MILK", "THREE", "NEW", "FOUR MILK"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    writeMemos(scenario, {"ONE", "TWO MILK", "THREE", "FOUR MILK"});
    // F7 runs the search and F2 opens input over its result list. The case's keys then choose a
    // hit or leave none current before NEW is typed and stored with F3.
    ScenarioResult result = scenario.run(std::string("key F3\ntype \"MILK\"\nkey F7 F2\n") + c.keys +
                                         "type \"NEW\"\nkey F3\n" + kLeave);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::string data = scenario.readFile("PQDTOOL.MEM");
    std::vector<std::string> order;
    // Follows the order list to the records, which need not lie in that order in the data file.
    // Numbers start at 1, so word 1 is offset 0 and word 5 is offset 1536. This holds while no
    // memo is marked: a word with the 0x8000 bit would point far past the end and make substr
    // throw.
    for (int word : markWords(scenario.readFile("PQDTOOL.MMK"))) {
      const std::string record = data.substr(static_cast<size_t>(word - 1) * 384, 384);
      order.push_back(record.substr(0, record.find('\xFF')));
    }
    EXPECT_EQ(order, c.order);
  }
}

}  // namespace
