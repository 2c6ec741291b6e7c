// The Telephone directory seen from outside: what the screen shows and what
// the files hold after typing, storing, browsing, searching, editing,
// deleting and changing the data set's name.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/scenario/scenario_files.h"
#include "tests/scenario/scenario_runner.h"

using namespace scenariofiles;

namespace {

// --- data files built byte by byte ------------------------------------------

// Records in file order; `order` gives the display order as IndexWords.
void writeDataSet(const Scenario &scenario, const std::vector<std::string> &records,
                  const std::vector<int> &order, const std::string &base = "PQDTOOL") {
  // The qualified name is needed: the overloads in this unnamed namespace hide the helper of the
  // same name from ordinary lookup. The base may carry a directory, so "SUB/A" gives SUB/A.TEL and
  // SUB/A.TMK.
  scenariofiles::writeDataSet(scenario, base + ".TEL", base + ".TMK", records, order);
}

// Records 1 .. n in display order.
void writeDataSet(const Scenario &scenario, const std::vector<std::string> &records) {
  // Record numbers in the index count from 1, so three records give the order {1, 2, 3}. The
  // caller must pass the records already sorted by name, since nothing here sorts them.
  std::vector<int> order;
  for (size_t i = 0; i < records.size(); ++i) {
    order.push_back(static_cast<int>(i) + 1);
  }
  writeDataSet(scenario, records, order);
}

// Zero padding makes the names sort alphabetically as they do numerically: 9 gives NAME009, before
// NAME010. Up to 999 each name has seven characters, so a row or panel check compares the whole
// name.
std::string numbered(int i) {
  char name[16];
  snprintf(name, sizeof name, "NAME%03d", i);
  return name;
}

// Item i is record i + 1 in the file. The number is i * 7, so NAME003 holds "21".
std::vector<std::string> numberedRecords(int count) {
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    records.push_back(record({numbered(i), std::to_string(i * 7)}));
  }
  return records;
}

// The data file is never shortened: what follows the end record is left over.
bool startsWith(const std::string &file, const std::string &front) {
  // The size is tested first so that a file shorter than the expected front fails instead of being
  // compared in part.
  return file.size() >= front.size() && file.compare(0, front.size(), front) == 0;
}

// Nothing inside the text is escaped, so it must hold no quote or backslash of its own. The
// scripts that need a backslash write it doubled.
std::string inQuotes(const std::string &text) { return "\"" + text + "\""; }

// Leaves from whatever view: the IN state, an index, the home view.
// --- the typical event ------------------------------------------------------

TEST(TelephoneScenario, TypicalEventStoresTheItemAndTheNextStartFindsIt) {
  // Both runs below share this one scenario, so the second starts with the files the first left
  // behind. A fresh scenario has no items, hence the count of 0 at the start.
  Scenario scenario;
  ScenarioResult result = scenario.run(std::string(
      "key F1\n"
      "expectpx 32 296 \"TELEPHONE\"\n"
      "expect 4 4 \"*** TELEPHONE DIRECTORY ***\"\n"
      "expect 7 4 \"DATA ITEMS          0\"\n"
      "expect 9 4 \"MARKED              0\"\n"
      "expectpx 308 268 \"SEARCH FOR ?\"\n"
      "key F2\n"
      "expectpx 200 268 \"D A T A   I N P U T\"\n"
      "expect 6 29 \"NAME\"\n"
      "type \"SMITH JOHN\"\n"
      "key F3\n"
      "expect 7 27 \"NUMBER\"\n"
      "type \"0123 456789\"\n"
      "shot typed\n"
      "key F4\n"
      "shot stored\n"
      "expectpx 24 296 \" I N D E X   \"\n"
      "expectpx 200 268 \"D  A  T  A  \"\n"
      "expect 4 2 \"SMITH JOHN\"\n"
      "expectcolour 10 285 4\n"
      "expect 6 36 \"SMITH JOHN\"\n"
      "expect 7 36 \"0123 456789\"\n") +
                                       kLeave);
  // ASSERT stops the test here: after a failed script the file checks would only add misleading
  // failures. The output streamed in shows which script step went wrong.
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(scenario.readFile("PQDTOOL.TEL"), record({"SMITH JOHN", "0123 456789"}) + endRecord());
  std::string mark = word(1) + word(1);
  // The index keeps a fixed length whatever the item count: 30002 bytes are 15001 two-byte words,
  // one more than the 15000 items the limit test allows. The unused rest must be zero.
  mark.resize(30002, '\0');
  EXPECT_EQ(scenario.readFile("PQDTOOL.TMK"), mark);

  // The first Shift+Down opens the index at full width, where the 11-character number ends in
  // column 33 and so starts at 33 - 11 + 1 = 23. The second makes the item current, which opens
  // the data panel over the right part of the index.
  ScenarioResult again = scenario.run(std::string(
      "key F1\n"
      "expect 7 4 \"DATA ITEMS          1\"\n"
      "key S-Down\n"
      "expect 4 2 \"SMITH JOHN\"\n"
      "expect 4 23 \"0123 456789\"\n"
      "key S-Down\n"
      "expect 6 36 \"SMITH JOHN\"\n"
      "expect 7 27 \"NUMBER\"\n") +
                                      kLeave);
  EXPECT_EQ(again.exitCode, 0) << again.output;
}

// The script is UTF-8, where the accented letter takes two bytes, while the data file must hold it
// as the single byte 0xB1. The screen checks go back through the same translation.
TEST(TelephoneScenario, AccentedLettersAreTheOrganizersOnScreenAndInTheFile) {
  Scenario scenario;
  ScenarioResult result = scenario.run(std::string(
      "key F1 F2\n"
      "type \"Café\"\n"
      "key F4\n"
      "expect 4 2 \"Café\"\n"
      "expect 6 36 \"Café\"\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(recordAt(scenario.readFile("PQDTOOL.TEL"), 1), record({"Caf\xB1"}));
}

TEST(TelephoneScenario, EqualNamesKeepTheirOrderOfStoringAndAnEditMovesAfterThem) {
  Scenario scenario;
  // The number in each record tells the equal names apart. Storing the new ANNA as record 4 gives
  // the order 1, 2, 4, 3; editing record 1 takes it out and puts it back behind its equals, giving
  // 2, 4, 1, 3. The colour check at height 257 is on row 6, two rows of 14 pixels below row 4 at
  // 285, so the edited item is current in third place.
  writeDataSet(scenario, {record({"ANNA", "1"}), record({"ANNA", "2"}), record({"BERT", "3"})});
  ScenarioResult result = scenario.run(std::string(
      "key F1 F2\n"
      "type \"ANNA\"\n"
      "key F3\n"
      "type \"4\"\n"
      "key F4\n"
      "# the new ANNA goes after both others, before BERT\n"
      "expect 6 2 \"ANNA\"\n"
      "expect 7 36 \"4\"\n"
      "key Esc\n"
      "key S-Down S-Down\n"
      "expect 7 36 \"1\"\n"
      "key F6\n"
      "type \"4\"\n"
      "expectpx 200 268 \"D A T A   I N P U T\"\n"
      "key F4\n"
      "# stored again unchanged: now the last ANNA\n"
      "expect 7 36 \"1\"\n"
      "expectcolour 10 257 4\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // Display order: ANNA 2, ANNA 4 (record 4), ANNA 1, BERT.
  EXPECT_EQ(markWords(scenario.readFile("PQDTOOL.TMK")), (std::vector<int>{2, 4, 1, 3}));
  // The new item was appended as record 4 and stays there: sorting rearranges only the index
  // words, not the records.
  EXPECT_EQ(recordAt(scenario.readFile("PQDTOOL.TEL"), 4), record({"ANNA", "4"}));
}

// --- the index ----------------------------------------------------------------

struct PagingCase {
  const char *name;
  // Decides both the setting written and how the script enters the mode, by F1 or by a mouse
  // click.
  bool barShown;
  // Index lines on one page. They fill the screen rows from 4 to 3 + lines, so 17 lines end on row
  // 20 and 19 on row 22.
  int lines;
};
// GoogleTest finds this function through the parameter's type and prints the case name in messages
// instead of the raw bytes of the struct. It must stay in the same namespace as the struct.
void PrintTo(const PagingCase &c, std::ostream *os) { *os << c.name; }


// Empty on purpose: it only supplies GetParam(), and each test body creates its own scenario, so
// no files pass from one case to the next.
class TelephoneIndexPaging : public ::testing::TestWithParam<PagingCase> {};

// With 17 lines there are 39 items, NAME000 to NAME038. The first line of the page goes 0, then 1
// by the line scroll, 18 and 35 by paging down, and back through 18 and 1 to 0. From item 35 the
// five line steps reach item 38 after three, and the other two must do nothing. Shift+Up from the
// home view then shows a full last page from item 22.
TEST_P(TelephoneIndexPaging, PagesAndLinesMoveAtThePageBoundaries) {
  const PagingCase &c = GetParam();
  const int l = c.lines;
  Scenario scenario;
  // A bus mouse; without the bar only the mouse can choose the mode.
  scenario.writeSettings(1, 1, c.barShown ? 1 : 2, 1, 1);
  // Two pages and five items more: paging down twice from a page that starts at item 1 ends on a
  // short page of four items, which tests the stop at the end.
  writeDataSet(scenario, numberedRecords(2 * l + 5));
  const int lastRow = 3 + l;
  std::string script = c.barShown ? "key F1\n" : "click 310 320\n";
  // Adjacent literals are joined before any +, so every + here has a std::string on one side. Keep
  // it so when adding steps, because two character pointers cannot be added.
  script +=
      "key S-Down\n"
      "expect 4 2 " + inQuotes(numbered(0)) + "\n" +
      "expect " + std::to_string(lastRow) + " 2 " + inQuotes(numbered(l - 1)) + "\n" +
      "key S-Up\n"
      "# no item current yet: the last line of the page becomes current\n"
      "expect 6 36 " + inQuotes(numbered(l - 1)) + "\n" +
      "key S-Down\n"
      "# the page scrolls by one line\n"
      "expect 4 2 " + inQuotes(numbered(1)) + "\n" +
      "expect 6 36 " + inQuotes(numbered(l)) + "\n" +
      "key S-PgDn\n"
      "expect 4 2 " + inQuotes(numbered(l + 1)) + "\n" +
      "expect 6 36 " + inQuotes(numbered(l + 1)) + "\n" +
      "key S-PgDn\n"
      "# the last page: nothing further, the current item stays\n"
      "key S-PgDn\n"
      "expect 4 2 " + inQuotes(numbered(2 * l + 1)) + "\n" +
      "key S-Down S-Down S-Down S-Down S-Down\n"
      "expect 6 36 " + inQuotes(numbered(2 * l + 4)) + "\n" +
      "shot last\n"
      "key S-PgUp\n"
      "expect 4 2 " + inQuotes(numbered(l + 1)) + "\n" +
      "expect 6 36 " + inQuotes(numbered(l + 1)) + "\n" +
      "key S-PgUp\n"
      "expect 4 2 " + inQuotes(numbered(1)) + "\n" +
      "key S-PgUp\n"
      "# less than a page above: to the first item\n"
      "expect 4 2 " + inQuotes(numbered(0)) + "\n" +
      "expect 6 36 " + inQuotes(numbered(0)) + "\n" +
      "key S-Up S-PgUp\n"
      "expect 6 36 " + inQuotes(numbered(0)) + "\n" +
      "# a click on a line makes it current; one below the last line does nothing\n"
      "click 40 " + std::to_string(294 - 14 * 2) + "\n" +
      "expect 6 36 " + inQuotes(numbered(2)) + "\n" +
      "key Esc\n"
      "key S-Up\n"
      "# Shift+Up from the home view: the last page\n"
      "expect 4 2 " + inQuotes(numbered(l + 5)) + "\n" + kLeave;
  ScenarioResult result = scenario.run(script);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// The last argument makes the test name from the case name, which therefore has to be unique and
// hold only letters and digits, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Geometry, TelephoneIndexPaging,
                         ::testing::Values(PagingCase{"BarShown17", true, 17}, PagingCase{"BarHidden19", false, 19}),
                         [](const ::testing::TestParamInfo<PagingCase> &param) { return std::string(param.param.name); });

TEST(TelephoneScenario, ClickBelowTheLastLineIsIgnored) {
  Scenario scenario;
  scenario.writeSettings(1, 1, 1, 1, 1);
  // Three items fill rows 4 to 6. Heights grow upwards and a row is 14 pixels high, so the click
  // at 245 falls on the empty row 7 and the one at 262 on row 6, the third item.
  writeDataSet(scenario, numberedRecords(3));
  ScenarioResult result = scenario.run(std::string(
      "key F1 S-Down\n"
      "click 40 245\n"
      "# row 7 holds no line: the search panel stays\n"
      "expectpx 308 268 \"SEARCH FOR ?\"\n"
      "click 40 262\n"
      "expect 6 36 \"NAME002\"\n") +
                                       kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

struct LayoutCase {
  const char *name;
  // The NAME as stored. It may hold the line break byte 0x8F, and the index shows only the part
  // before it.
  std::string name0;
  std::string number;
  int wideNumberColumn;      // where the NUMBER starts with the whole index width, 0 none
  // The visible part of the NUMBER at full width, empty when the column is 0.
  const char *wideNumber;
  const char *narrowName;    // the NAME while the data panel is shown (15 columns)
  // Where the NUMBER starts beside the data panel, 0 if none of it is visible. It keeps its
  // full-width column there and is not moved into the narrower space.
  int narrowNumberColumn;
  // What is left of the NUMBER up to column 16; the longest case starts in column 14 and so shows
  // three characters.
  const char *narrowNumber;
};
void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }


// Columns 1 .. width of an index row: the NAME from column 2, the NUMBER
// from its column, blanks elsewhere.
std::string indexRow(const std::string &name, int numberColumn, const std::string &number, int width) {
  // Starting from blanks makes the later comparison also prove that nothing else stands in the
  // row, such as a number that should be hidden.
  std::string row(static_cast<size_t>(width), ' ');
  // Screen columns count from 1 and string positions from 0, so column 2 is position 1. Replacing
  // as many characters as are put in keeps the row at its width, provided the text fits.
  row.replace(1, name.size(), name);
  if (numberColumn > 0) {
    row.replace(static_cast<size_t>(numberColumn - 1), number.size(), number);
  }
  return row;
}

// Each case compares one row twice, first with the index at full width and then with the data
// panel open.
class TelephoneIndexLine : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TelephoneIndexLine, ShowsNameAndNumberByTheWidthRules) {
  const LayoutCase &c = GetParam();
  Scenario scenario;
  // Item "A" comes first so that it can become current and open the panel while the item under
  // test stays on row 5.
  writeDataSet(scenario, {record({"A", "1"}), record({c.name0, c.number})});
  // Without a line break find returns npos, and substr then yields the whole name.
  std::string shownName = c.name0.substr(0, c.name0.find('\x8F'));
  // Row 5 holds the item; the data panel opens when item 1 becomes current,
  // and covers the index from column 18 on.
  std::string wide = indexRow(shownName, c.wideNumberColumn, c.wideNumber, 33);
  // Sixteen columns are the leading blank and the 15 name columns, so the comparison stops before
  // the panel.
  std::string narrow = indexRow(c.narrowName, c.narrowNumberColumn, c.narrowNumber, 16);
  ScenarioResult result = scenario.run(std::string("key F1 S-Down\n") + "expect 5 1 " + inQuotes(wide) + "\n" +
                                       "key S-Down\n" + "expect 5 1 " + inQuotes(narrow) + "\n" + kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// Numbers end in column 33. A 20-character name fills columns 2 to 21: an 11-character number
// starts in 23 and leaves a blank between, while 12 characters would start in 22, touch the name,
// and are not shown. A name with a line break hides the number even where there is room. The
// literal "12\x8F" "34" is split because a hex escape would otherwise take in the digits that
// follow.
INSTANTIATE_TEST_SUITE_P(
    Examples, TelephoneIndexLine,
    ::testing::Values(
        LayoutCase{"Name20Number11", "ABCDEFGHIJKLMNOPQRST", "01234567890", 23, "01234567890", "ABCDEFGHIJKLMNO",
                   0, ""},
        LayoutCase{"Number12NotShown", "ABCDEFGHIJKLMNOPQRST", "012345678901", 0, "", "ABCDEFGHIJKLMNO", 0, ""},
        LayoutCase{"NameWithLineBreak", "SMITH\x8FJOHN", "123", 0, "", "SMITH", 0, ""},
        LayoutCase{"NumberUpToItsLineBreak", "AB", "12\x8F" "34", 32, "12", "AB", 0, ""},
        LayoutCase{"LongNumberSeenBesideThePanel", "AB", "ABCDEFGHIJKLMNOPQRST", 14, "ABCDEFGHIJKLMNOPQRST", "AB",
                   14, "ABC"}),
    [](const ::testing::TestParamInfo<LayoutCase> &param) { return std::string(param.param.name); });

// --- search -----------------------------------------------------------------

struct SearchCase {
  const char *name;
  // Must end with a line feed, because the test appends the "key" line directly behind it. An F4
  // between two texts separates two search terms.
  const char *script;  // types the search line
  const char *key;     // F8 SEARCH or F7 RND.SEARCH
  // Chooses which checks follow the search: the list of hits, or the message that nothing was
  // found.
  bool found;
};
void PrintTo(const SearchCase &c, std::ostream *os) { *os << c.name; }


class TelephoneSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(TelephoneSearch, FindsByTheRulesOfEachKind) {
  const SearchCase &c = GetParam();
  Scenario scenario;
  // Only the first record can match. ZORRO is there so that a list of hits differs from the
  // ordinary index, which would show it on row 5.
  writeDataSet(scenario, {record({"SMITH", "0123", "LONDON"}), record({"ZORRO", "999", "MADRID"})});
  std::string script = std::string("key F1\n") + c.script + "key " + c.key + "\n";
  if (c.found) {
    // Row 5 must be blank, which proves the list holds the one hit only. Shift+Down then makes
    // that hit current and opens its data.
    script += "expect 4 2 \"SMITH\"\nexpect 5 2 \"     \"\nexpectpx 66 35 \" SEARCH \"\nkey S-Down\nexpect 6 36 \"SMITH\"\n";
  } else {
    script += "expect 6 36 \"DATA ITEM NOT FOUND !!\"\nkey Right\n";
  }
  ScenarioResult result = scenario.run(script + kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// F8 matches the beginning of a field and does not look into the address; its terms may come in
// any order. F7 matches anywhere in a field, also in the address, but its terms must follow the
// field order: "SM" then "DON" fits SMITH and LONDON, while "012" then "SMI" fails because the
// name comes before the number. With either key two terms cannot share one field, so "SM" and "TH"
// do not find SMITH. Upper and lower case differ.
INSTANTIATE_TEST_SUITE_P(
    Rules, TelephoneSearch,
    ::testing::Values(
        SearchCase{"NamePrefixSearch", "type \"SMI\"\n", "F8", true},
        SearchCase{"AddressPrefixSearchIsNotAName", "type \"LON\"\n", "F8", false},
        SearchCase{"AddressPrefixRandomSearch", "type \"LON\"\n", "F7", true},
        SearchCase{"InsideTheTextRandomSearch", "type \"NDO\"\n", "F7", true},
        SearchCase{"InsideTheTextSearch", "type \"MIT\"\n", "F8", false},
        SearchCase{"LowerCaseIsAnotherWord", "type \"smi\"\n", "F8", false},
        SearchCase{"NumberThenNameAnyOrder", "type \"012\"\nkey F4\ntype \"SMI\"\n", "F8", true},
        SearchCase{"NumberThenNameFieldOrder", "type \"012\"\nkey F4\ntype \"SMI\"\n", "F7", false},
        SearchCase{"NameThenAddressFieldOrder", "type \"SM\"\nkey F4\ntype \"DON\"\n", "F7", true},
        SearchCase{"BothTermsInOneFieldSearch", "type \"SM\"\nkey F4\ntype \"SMITH\"\n", "F8", false},
        SearchCase{"BothTermsInOneFieldRandomSearch", "type \"SM\"\nkey F4\ntype \"TH\"\n", "F7", false}),
    [](const ::testing::TestParamInfo<SearchCase> &param) { return std::string(param.param.name); });

TEST(TelephoneScenario, HitWindowSlidesBothWaysOverMoreHitsThanAScreen) {
  Scenario scenario;
  // 40 hits (NAME000 .. NAME039, every item but the ones named OTHER).
  std::vector<std::string> records = numberedRecords(40);
  // OTHER sorts behind the 40 names. In the ordinary index it would follow NAME039 on row 9, so
  // the blank expected there shows that the list holds hits only.
  records.push_back(record({"OTHER", "1"}));
  writeDataSet(scenario, records);
  // The window has 17 lines, rows 4 to 20. Its first hit goes 0, 1, 18, 35, back to 18, then 17 by
  // a single line and 0 by a page. The window from 35 holds only five hits and ends on row 8. The
  // three steps down at the end make NAME003 current, and the ordinary index has to open there.
  ScenarioResult result = scenario.run(std::string(
      "key F1\n"
      "type \"NAME\"\n"
      "key F8\n"
      "expect 4 2 \"NAME000\"\n"
      "expect 20 2 \"NAME016\"\n"
      "key S-Up\n"
      "# no hit current: the last of the window\n"
      "expect 6 36 \"NAME016\"\n"
      "key S-Down\n"
      "# past the end of the window it slides by one\n"
      "expect 4 2 \"NAME001\"\n"
      "expect 20 2 \"NAME017\"\n"
      "expect 6 36 \"NAME017\"\n"
      "key S-PgDn\n"
      "expect 4 2 \"NAME018\"\n"
      "expect 20 2 \"NAME034\"\n"
      "expect 6 36 \"NAME018\"\n"
      "key S-PgDn\n"
      "expect 4 2 \"NAME035\"\n"
      "expect 8 2 \"NAME039\"\n"
      "expect 9 2 \"       \"\n"
      "key S-PgDn\n"
      "# the end was reached: the window stays\n"
      "expect 4 2 \"NAME035\"\n"
      "key S-PgUp\n"
      "expect 4 2 \"NAME018\"\n"
      "key S-Up\n"
      "# before the first hit of the window: the one that left comes back\n"
      "expect 4 2 \"NAME017\"\n"
      "expect 6 36 \"NAME017\"\n"
      "key S-PgUp\n"
      "expect 4 2 \"NAME000\"\n"
      "key S-PgUp\n"
      "# at the start: the first hit stays\n"
      "expect 4 2 \"NAME000\"\n"
      "expect 6 36 \"NAME000\"\n"
      "key S-Down S-Down S-Down\n"
      "key F8\n"
      "# F8 again: the ordinary index from the current hit\n"
      "expect 4 2 \"NAME003\"\n"
      "expect 5 2 \"NAME004\"\n"
      "expect 6 36 \"NAME003\"\n"
      "expectpx 66 35 \"        \"\n") +
                                       kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// F2 turns the search line into the first field of a new item, also while
// the hits of that search line are shown; typing goes on after it.
TEST(TelephoneScenario, InOutTakesTheSearchLineAsTheNewItemsName) {
  // The empty string presses F2 while the search line is still being typed; the other round
  // presses it with the hits on screen. Both must give the same new item.
  for (const char *search : {"", "key F8\n"}) {
    Scenario scenario;
    writeDataSet(scenario, {record({"NAME1", "1"}), record({"NAME2", "2"})});
    // The explicit std::string is required because the loop variable is a plain character pointer,
    // which cannot be added to a literal. The blank after NAME in the input check shows that the
    // name has been taken over with nothing behind it.
    ScenarioResult result = scenario.run(std::string("key F1\n"
                                                     "type \"NAME\"\n") +
                                         search +
                                         "key F2\n"
                                         "expectpx 200 268 \"D A T A   I N P U T\"\n"
                                         "expect 6 36 \"NAME \"\n"
                                         "type \"3\"\n"
                                         "key F4\n"
                                         "expect 6 2 \"NAME3\"\n"
                                         "expect 6 36 \"NAME3\"\n" +
                                         kLeave);
    ASSERT_EQ(result.exitCode, 0) << search << result.output;
    // The item has only its NAME: the text came from the search line plus the "3" typed
    // afterwards, and none of the other fields were opened.
    EXPECT_EQ(recordAt(scenario.readFile("PQDTOOL.TEL"), 3), record({"NAME3"})) << search;
  }
}

// --- storing rules ------------------------------------------------------------

TEST(TelephoneScenario, SetRefusesAnEmptyNameAndACombinedTextWithoutAMessage) {
  Scenario scenario;
  scenario.writeSettings(1, 1, 1, 1, 1);  // COMBINE is clicked in the command column
  // Two refusals in one input: first a NAME made only of a line break, although the NUMBER is
  // filled, then a NAME with the combining mark between AB and CD. Each time F4 must leave the
  // input panel open. The mark's literal is split because C and D are hex digits.
  ScenarioResult result = scenario.run(std::string(
      "key F1 F2\n"
      "key Enter F3\n"
      "type \"12\"\n"
      "key F4\n"
      "# the NAME holds only a line break: the input stays\n"
      "expectpx 200 268 \"D A T A   I N P U T\"\n"
      "key F1\n"
      "type \"AB\"\n"
      "click 560 170\n"
      "type \"CD\"\n"
      "key F4\n"
      "expectpx 200 268 \"D A T A   I N P U T\"\n"
      "expect 6 36 \"AB\xE2\x97\x86" "CD\"\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // A fresh scenario has no data file, so its absence proves that neither F4 stored anything.
  EXPECT_FALSE(scenario.exists("PQDTOOL.TEL"));
}

TEST(TelephoneScenario, TheItemPastTheLimitIsDataFullAndStoresNothing) {
  Scenario scenario;
  std::vector<std::string> records;
  for (int i = 0; i < 15000; ++i) {
    // Adding 100000 gives every name the same length, N100000 to N114999, so the file order is
    // also the alphabetical order the index needs.
    records.push_back(record({"N" + std::to_string(100000 + i)}));
  }
  writeDataSet(scenario, records);
  // Taken before the run, so that the refused item is shown to have changed no byte, not even
  // behind the end record.
  const std::string dataBefore = scenario.readFile("PQDTOOL.TEL");
  ScenarioResult result = scenario.run(std::string(
      "key F1\n"
      "expect 7 4 \"DATA ITEMS      15000\"\n"
      "key F2\n"
      "type \"ONE MORE\"\n"
      "key F4\n"
      "expect 6 36 \"DATA FULL !!\"\n"
      "key Esc\n"
      "# the input ends: a new, empty item\n"
      "expectpx 200 268 \"D A T A   I N P U T\"\n"
      "expect 6 29 \"NAME\"\n"
      "expect 6 36 \"        \"\n") +
                                       kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  // A plain comparison is used on purpose: on a failure EXPECT_EQ would print both whole files of
  // 15000 records.
  EXPECT_TRUE(scenario.readFile("PQDTOOL.TEL") == dataBefore);
  EXPECT_EQ(markWords(scenario.readFile("PQDTOOL.TMK")).size(), 15000u);
}

// Eight F3 after the NAME open fields two to nine, so the last one, FREE 6, stands on row 6 + 8 =
// 14. The ninth F3 must open nothing, and the X therefore lands behind the text already there.
// Fields skipped on the way are stored empty to keep the later ones in place.
TEST(TelephoneScenario, NextOpensNineFieldsAtMost) {
  Scenario scenario;
  ScenarioResult result = scenario.run(std::string(
      "key F1 F2\n"
      "type \"N\"\n"
      "key F3 F3 F3 F3 F3 F3 F3 F3\n"
      "type \"F6\"\n"
      "expect 14 27 \"FREE 6\"\n"
      "key F3\n"
      "type \"X\"\n"
      "key F4\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  std::string data = scenario.readFile("PQDTOOL.TEL");
  EXPECT_EQ(recordAt(data, 1), record({"N", "", "", "", "", "", "", "", "F6X"}));
}

TEST(TelephoneScenario, ItemOfDataLinesDoesNotScrollOneMoreLineDoes) {
  Scenario scenario;
  // 15 and 16 display lines (the bar is shown: 15 text rows): the NAME and
  // 14 or 15 lines of NUMBER.
  std::string lines = "L1";
  // Starts at 2 because L1 is already there, which gives 14 lines joined by the line break byte
  // 0x8F.
  for (int i = 2; i <= 14; ++i) {
    lines += "\x8FL" + std::to_string(i);
  }
  writeDataSet(scenario, {record({"A", lines}), record({"B", lines + "\x8FL15"})});
  // The text rows are 6 to 20. Item A has 1 + 14 = 15 lines, so Down must leave its name on row 6.
  // Item B has 16: one Down brings L1 to row 6 and L15 to row 20, a second changes nothing, and Up
  // brings the name back.
  ScenarioResult result = scenario.run(std::string(
      "key F1 S-Down S-Down\n"
      "key Down\n"
      "expect 6 36 \"A\"\n"
      "key S-Down\n"
      "key Down\n"
      "expect 6 36 \"L1\"\n"
      "expect 20 36 \"L15\"\n"
      "key Down\n"
      "expect 20 36 \"L15\"\n"
      "key Up\n"
      "expect 6 36 \"B\"\n") +
                                       kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// --- the FUNCTION menu's operations -----------------------------------------

struct DeleteCase {
  const char *name;
  // Also the number of extra Shift+Down presses needed to reach the item.
  int position;  // of the item deleted (0-based display position)
  std::vector<std::string> records;  // expected in the data file afterwards
  // The index words expected afterwards, in display order, with the record numbers as they are
  // after the deletion.
  std::vector<int> order;
  // The item that becomes current after the deletion: the next one, or the one before when the
  // last was deleted.
  const char *shownAfter;
};
void PrintTo(const DeleteCase &c, std::ostream *os) { *os << c.name; }


class TelephoneDelete : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(TelephoneDelete, KeepsTheDataFileDense) {
  const DeleteCase &c = GetParam();
  Scenario scenario;
  writeDataSet(scenario, {record({"ALPHA"}), record({"BRAVO"}), record({"CHARLIE"})});
  // The first Shift+Down opens the index and the second makes the first item current; the loop
  // adds one press for each further position.
  std::string moves = "key F1 S-Down S-Down\n";
  for (int i = 0; i < c.position; ++i) {
    moves += "key S-Down\n";
  }
  ScenarioResult result = scenario.run(moves + "key F2 F6\ntype \"5\"\n" +
                                       "expectpx 296 160 \"INDIVIDUAL DATA ITEM DELETE ?\"\n" + "type \"y\"\n" +
                                       "expect 6 36 " + inQuotes(c.shownAfter) + "\n" + kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  std::string expected;
  for (const std::string &r : c.records) {
    expected += r;
  }
  expected += endRecord();
  EXPECT_TRUE(startsWith(scenario.readFile("PQDTOOL.TEL"), expected));
  EXPECT_EQ(markWords(scenario.readFile("PQDTOOL.TMK")), c.order);
}

// Deleting the last record only moves the end record forward. Deleting record 1 fills the gap with
// the last record: CHARLIE becomes record 1 and BRAVO stays record 2, so the display order BRAVO,
// CHARLIE is now {2, 1}.
INSTANTIATE_TEST_SUITE_P(
    Records, TelephoneDelete,
    ::testing::Values(DeleteCase{"TheLastRecord", 2, {record({"ALPHA"}), record({"BRAVO"})}, {1, 2}, "BRAVO"},
                      DeleteCase{"AnotherRecord", 0, {record({"CHARLIE"}), record({"BRAVO"})}, {2, 1}, "BRAVO"}),
    [](const ::testing::TestParamInfo<DeleteCase> &param) { return std::string(param.param.name); });

TEST(TelephoneScenario, UnmarkedDeleteKeepsTheMarkedItemsInTheirOrder) {
  Scenario scenario;
  // The top bit 0x8000 of an index word is the item's mark and the remaining bits are the record
  // number. A and C are marked here, which gives the count of 2 and the pointer sign in column 1
  // of A's row.
  writeDataSet(scenario, {record({"A"}), record({"B"}), record({"C"}), record({"D"})},
               {1 | 0x8000, 2, 3 | 0x8000, 4});
  ScenarioResult result = scenario.run(std::string(
      "key F1\n"
      "expect 9 4 \"MARKED              2\"\n"
      "key S-Down\n"
      "expect 4 1 \"\xE2\x96\xBA" "A\"\n"
      "key F2 F6\n"
      "type \"0\"\n"
      "expectpx 296 160 \"UNMARKED DATA ITEM DELETE ?\"\n"
      "type \"y\"\n"
      "expect 7 4 \"DATA ITEMS          2\"\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(startsWith(scenario.readFile("PQDTOOL.TEL"), record({"A"}) + record({"C"}) + endRecord()));
  // C has moved from record 3 to record 2, so its index word must get the new number and still
  // keep its mark.
  EXPECT_EQ(markWords(scenario.readFile("PQDTOOL.TMK")), (std::vector<int>{1 | 0x8000, 2 | 0x8000}));
}

TEST(TelephoneScenario, FreeLabelsComeFromMessageEditAndFromTheTitleFile) {
  Scenario scenario;
  // Six backspaces remove the default title "FREE 1" before the new one is typed. Three F3 then
  // lead from the NAME to the first free field, on row 9.
  ScenarioResult result = scenario.run(std::string(
      "key F1 F2 F6\n"
      "type \"1\"\n"
      "key BS BS BS BS BS BS\n"
      "type \"E-MAIL\"\n"
      "key F4\n"
      "type \"ZED\"\n"
      "key F3 F3 F3\n"
      "expect 9 27 \"E-MAIL\"\n"
      "type \"Z@X\"\n"
      "key F4\n"
      "expect 9 27 \"E-MAIL\"\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  std::string titles = scenario.readFile("PQDTOOL.NAM");
  ASSERT_EQ(titles.size(), 192u);
  // The length is given so that the closing zero byte belongs to the expected text; without it the
  // string would end before the zero.
  EXPECT_EQ(titles.substr(0, 7), std::string("E-MAIL\0", 7));

  // A title file written by someone else: a long title shows 15 characters.
  std::string record1(192, '\0');
  // Each of the six titles has 32 bytes, which makes 192, so offset 32 is the second one. The
  // first stays zero, and the next run must show the default "FREE 1" for it.
  record1.replace(32, 30, std::string(30, 'T'));
  scenario.writeFile("PQDTOOL.NAM", record1);
  // The item stored by the first run is opened and edited here. Labels end in column 32, so 15
  // characters start in column 18, the first column of the panel; a longer title would run into
  // the index.
  ScenarioResult again = scenario.run(std::string(
      "key F1 S-Down S-Down\n"
      "expect 9 27 \"FREE 1\"\n"
      "key F2 F6\n"
      "type \"4\"\n"
      "key F3 F3 F3 F3\n"
      "type \"X\"\n"
      "expect 10 18 \"TTTTTTTTTTTTTTT\"\n") +
                                      kLeave);
  EXPECT_EQ(again.exitCode, 0) << again.output;
}

TEST(TelephoneScenario, CodeIsInsertedAtTheCursor) {
  Scenario scenario;
  // Left puts the cursor before the B. The first F4 takes the chosen code into the text, and only
  // the second stores the item.
  ScenarioResult result = scenario.run(std::string(
      "key F1 F2\n"
      "type \"AB\"\n"
      "key Left\n"
      "key F6\n"
      "type \"9\"\n"
      "expectpx 312 227 \"  C O D E       \"\n"
      "key Right Right\n"
      "key F4\n"
      "# 0xA2 between A and B, the B moved right\n"
      "key F4\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // The literal is split because B is a hex digit and would otherwise become part of the escape.
  EXPECT_EQ(recordAt(scenario.readFile("PQDTOOL.TEL"), 1), record({"A\xA2" "B"}));
}

// --- the data set's files -----------------------------------------------------

TEST(TelephoneScenario, FileChangeMovesTheDataSetToAnotherDirectory) {
  Scenario scenario;
  // The directory has to exist before the run: a change to a missing one is refused, as the next
  // test shows.
  std::filesystem::create_directory(scenario.data() + "/SUB");
  writeDataSet(scenario, {record({"OLD"})});
  // Seven backspaces clear the old name PQDTOOL. The typed extension XYZ is dropped, and the two
  // files get .TEL and .TMK instead.
  ScenarioResult result = scenario.run(std::string(
      "key F1 F6\n"
      "type \"0\"\n"
      "expectpx 312 160 \"CHANGE FILE NAME\"\n"
      "key BS BS BS BS BS BS BS\n"
      "type \"SUB\\\\NEW.XYZ\"\n"
      "key Enter\n"
      "expect 7 4 \"DATA ITEMS          0\"\n"
      "key F2\n"
      "type \"NEW ONE\"\n"
      "key F4\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(scenario.readFile("SUB/NEW.TEL"), record({"NEW ONE"}) + endRecord());
  EXPECT_EQ(markWords(scenario.readFile("SUB/NEW.TMK")), (std::vector<int>{1}));
  // The old data set must stay as it was: changing the name opens another set and neither moves
  // nor renames the files.
  EXPECT_EQ(scenario.readFile("PQDTOOL.TEL"), record({"OLD"}) + endRecord());
}

TEST(TelephoneScenario, FileChangeToAMissingDirectoryKeepsTheOldFiles) {
  Scenario scenario;
  writeDataSet(scenario, {record({"OLD"})});
  // The count of 1 after the message shows that the old data set is open again and the mode can
  // still be used.
  ScenarioResult result = scenario.run(std::string(
      "key F1 F6\n"
      "type \"0\"\n"
      "key BS BS BS BS BS BS BS\n"
      "type \"NOWHERE\\\\NEW\"\n"
      "key Enter\n"
      "expect 6 36 \"Invalid drive or file name.\"\n"
      "key Esc\n"
      "expect 7 4 \"DATA ITEMS          1\"\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(markWords(scenario.readFile("PQDTOOL.TMK")), (std::vector<int>{1}));
}

TEST(TelephoneScenario, WhenNewAndOldFilesFailTheDefaultDataSetComesBack) {
  Scenario scenario;
  std::filesystem::create_directory(scenario.data() + "/SUB");
  writeDataSet(scenario, {record({"DEFAULT"})});
  // Two items here against one in the default set, so the count on the home view tells which data
  // set is open.
  writeDataSet(scenario, {record({"ONE"}), record({"TWO"})}, {1, 2}, "SUB/A");
  // SUB\A.TEL opens once (after the first change) and never again.
  ScenarioResult result = scenario.run(std::string(
                                           "key F1 F6\n"
                                           "type \"0\"\n"
                                           "key BS BS BS BS BS BS BS\n"
                                           "type \"SUB\\\\A\"\n"
                                           "key Enter\n"
                                           "expect 7 4 \"DATA ITEMS          2\"\n"
                                           "key F6\n"
                                           "type \"0\"\n"
                                           "key BS BS BS BS BS\n"
                                           "type \"NOWHERE\\\\B\"\n"
                                           "key Enter\n"
                                           "expect 6 36 \"Invalid drive or file name.\"\n"
                                           "key Esc\n"
                                           "expect 6 36 \"NOT READY ERROR !!\"\n"
                                           "key Esc\n"
                                           "expect 7 4 \"DATA ITEMS          1\"\n"
                                           "key S-Down\n"
                                           "expect 4 2 \"DEFAULT\"\n") +
                                           kLeave,
                                       {"--faults", "SUB\\A.TEL:open:2:notready:persist"});
  // The second change fails twice, once for the missing directory and once for the return to
  // SUB\A, whose second and later opens fail. That gives two messages, each closed with Esc,
  // before the default set appears with its single item.
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(TelephoneScenario, FailedSaveKeepsTheModeAndLeavingThenDoesNotSaveAgain) {
  Scenario scenario;
  writeDataSet(scenario, {record({"KEPT"})});
  // The fault hits only the first commit of the index file, so the mode change is refused and the
  // home view returns. The last Esc leaves the program, which is why the common leaving keys are
  // not added.
  ScenarioResult result = scenario.run(
      "key F1\n"
      "key F1\n"
      "# page 1 of the bar: F2 chooses the Business card library\n"
      "key F9 F9 F2\n"
      "expect 6 36 \"WRITE ERROR !!\"\n"
      "key Esc\n"
      "expect 4 4 \"*** TELEPHONE DIRECTORY ***\"\n"
      "key Esc\n",
      {"--faults", "PQDTOOL.TMK:commit:1:29"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  // The index must still hold its one item: the failed save has not damaged what was there before.
  EXPECT_EQ(markWords(scenario.readFile("PQDTOOL.TMK")), (std::vector<int>{1}));
}

}  // namespace

// Although it stands outside the unnamed namespace, this test may join the same suite, because
// GoogleTest only asks that all tests of a suite use the same fixture class, here the default one.
TEST(TelephoneScenario, AnExchangeMessageLeavesTheRightPanelsFrameWhole) {
  Scenario scenario;
  // A device path longer than the message's detail line, which must stop at the frame.
  const std::string port = scenario.root() + "/a-serial-port-that-is-not-there-at-all";
  // An item is stored first so that there is something to select for sending. Both ports get the
  // same missing path, so the message appears whichever of them is used. The wait gives the
  // message time to be drawn before the colour of the frame is read.
  ScenarioResult r = scenario.run(
      "key F1\nkey F2\ntype \"Alpha\"\nkey F4\nkey F2\n"
      // FUNCTION, DATA COMMUNICATION, TRANSMIT, SELECTED DATA ITEMS; the item chosen with SET.
      "key F6\ntype \"3\"\ntype \"1\"\ntype \"1\"\nkey F9\nkey F4\nkey Enter\n"
      "wait 40\nexpectcolour 546 160 2\n",
      {"--com1", port, "--com2", port});
  // 2 would be the frame's colour missing; 3 is the script ending while the mode waits.
  EXPECT_EQ(r.exitCode, 3) << r.output;
}
