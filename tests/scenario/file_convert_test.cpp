// FILE CONVERT seen from outside: its menus, the item length table, the file
// name and its rules, and the files it reads and writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scenario/scenario_files.h"
#include "tests/scenario/scenario_runner.h"

using namespace scenariofiles;

namespace {

// Builds mark file bytes as little-endian 16-bit words: the count, then the record numbers 1 to
// count, then zeros. markFile(2) begins 02 00 01 00 02 00. The high bytes are written as fixed
// zeros, so a count above 255 would not be stored correctly.
std::string markFile(int count) {
  std::string mark = {static_cast<char>(count), 0};
  for (int i = 1; i <= count; ++i) {
    mark += static_cast<char>(i);
    mark += '\0';
  }
  // 30002 bytes are 15001 words: the count and 15000 places for record numbers.
  mark.resize(30002, '\0');
  return mark;
}

// The text of the first field of each record in a data file.
std::vector<std::string> names(const std::string &data) {
  // Walks the data in steps of 384 bytes, the record size. A tail shorter than a full record is
  // not looked at.
  std::vector<std::string> out;
  for (size_t at = 0; at + 384 <= data.size(); at += 384) {
    std::string r = data.substr(at, 384);
    // A record that starts with 0xFF ends the list, so nothing behind it is reported. The cast
    // matters because plain char may be signed and would then never equal 0xFF.
    if (static_cast<uint8_t>(r[0]) == 0xFF) break;
    // 0x8E ends a field and 0xFF ends the record, so the name stops at whichever comes first. If
    // neither is there, find_first_of gives npos and the whole record is returned.
    out.push_back(r.substr(0, r.find_first_of(std::string("\x8E\xFF", 2))));
  }
  return out;
}

// Each LENGTH counts one more than the characters it takes from the line: 7 reads six columns and
// 3 reads two. The input mixes CRLF and LF line ends and has one line shorter than the first
// column; all three lines must still become records. The name is typed in lower case without an
// extension and has to find NAMES.PRN.
TEST(FileConvertScenario, ToPqdReadsTheColumnsOfTheLengthTable) {
  Scenario scenario;
  scenario.writeFile("NAMES.PRN", "SMITHSON  123\r\nJONES     456\nBROWN\r\n");
  ScenarioResult result = scenario.run(std::string(
      "key F1 F2 F6\n"
      "type \"8\"\n"
      "expect 8 39 \"FILE CONVERT\"\n"
      "expect 10 37 \"1 To PQD\"\n"
      "type \"1\"\n"
      "expect 8 38 \" 1\"\n"
      "expect 8 43 \"NAME\"\n"
      "expect 8 62 \" 32\"\n"
      "expect 11 43 \"FREE 1\"\n"
      "expect 11 62 \"  0\"\n"
      "# NAME 6 wide (LENGTH 7); its 0 on the way clears the later fields\n"
      "key Del Del\n"
      "expect 10 62 \"  0\"\n"
      "type \"7\"\n"
      "expect 8 62 \"  7\"\n"
      "key Down\n"
      "type \"3\"\n"
      "expect 9 62 \"  3\"\n"
      "key Enter\n"
      "expect 7 36 \"FILE NAME\"\n"
      "type \"names\"\n"
      "key Enter\n"
      "expect 20 35 \"FILE CONVERT  ENTER(YES)/ESC(NO)\"\n"
      "key Enter\n"
      "wait 10\n"
      "expect 7 4 \"DATA ITEMS          3\"\n") +
                                       kLeave);
  // Stops here if the script failed, since the file checks below would then only add noise. The
  // runner's output is printed to show which expectation broke.
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // NAME is cut at 6 characters, NUMBER takes two; ADDRESS was cleared.
  EXPECT_EQ(names(scenario.readFile("PQDTOOL.TEL")), (std::vector<std::string>{"SMITHS", "JONES", "BROWN"}));
  const std::string data = scenario.readFile("PQDTOOL.TEL");
  // Six characters of NAME, the 0x8E separator, two characters of NUMBER and the closing 0xFF make
  // the ten bytes compared. The rest of "SMITHSON  123" is dropped, so no third field follows.
  EXPECT_EQ(data.substr(0, 10), std::string("SMITHS\x8E" "ON\xFF", 10));
}

// Two limits are tried: 240 for a single LENGTH and 385 for the sum. 32 + 32 + 240 + 90 is 394, so
// Enter is refused; Del turns 90 into 9, the sum falls to 313 and the colour goes back. Pixels
// count from the bottom left with 8 by 14 cells, so y 189 is text row 11, x 505 is column 63 (the
// 9 of " 90") and x 513 is column 64, where the single 9 then stands.
TEST(FileConvertScenario, LengthTableRefusesWhatCannotBeRead) {
  Scenario scenario;
  ScenarioResult result = scenario.run(std::string(
      "key F1 F2 F6\n"
      "type \"81\"\n"
      "# 800 is over 240: the digit is refused\n"
      "key Down Down\n"
      "type \"0\"\n"
      "expect 10 62 \" 80\"\n"
      "key Del Del\n"
      "type \"240\"\n"
      "key Down\n"
      "type \"90\"\n"
      "# 32 + 32 + 240 + 90 is over 385: Enter does nothing, the value shows in red\n"
      "key Enter\n"
      "expect 11 62 \" 90\"\n"
      "expectcolour 505 189 2\n"
      "key Del\n"
      "expectcolour 513 189 1\n"
      "# a first LENGTH of 0 starts the table again\n"
      "key Up Up Up\n"
      "key Del Del\n"
      "expect 10 62 \"  0\"\n"
      "key Enter\n"
      "expect 8 62 \" 32\"\n"
      "expect 10 62 \" 80\"\n"
      "key Esc\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
}

// A page shows twelve fields, on rows 8 to 19. The first PgDn must change nothing because field 12
// is still 0. Nine Downs lead from field 1 to field 10, then 10, 11 and 12 each get a 5, and the
// next PgDn shows field 13. PgUp proves that the values survive the change of page.
TEST(FileConvertScenario, BusinessCardTableHasASecondPageOnceField12IsUsed) {
  Scenario scenario;
  ScenarioResult result = scenario.run(std::string(
      "key F2 F2 F6\n"
      "type \"81\"\n"
      "expect 8 43 \"EMPLOYER\"\n"
      "expect 19 43 \"FREE 3\"\n"
      "key PgDn\n"
      "expect 8 38 \" 1\"\n"
      "key Down Down Down Down Down Down Down Down Down\n"
      "type \"5\"\n"
      "key Down\n"
      "type \"5\"\n"
      "key Down\n"
      "type \"5\"\n"
      "key PgDn\n"
      "expect 8 38 \"13\"\n"
      "expect 8 43 \"FREE 4\"\n"
      "key PgUp\n"
      "expect 19 62 \"  5\"\n"
      "key Esc\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
}

// Without F2 the place of "1 To PQD" on row 10 stays blank and typing 1 leaves the menu as it is.
// After F2 the same menu goes on to the length table and the file name, where a name with no file
// behind it gives the error.
TEST(FileConvertScenario, ToPqdIsOfferedOnlyInTheInStateAndWantsAnExistingFile) {
  Scenario scenario;
  ScenarioResult result = scenario.run(std::string(
      "key F1 F6\n"
      "type \"8\"\n"
      "expect 10 37 \"        \"\n"
      "type \"1\"\n"
      "expect 8 39 \"FILE CONVERT\"\n"
      "key Esc\n"
      "key F2 F6\n"
      "type \"81\"\n"
      "key Enter\n"
      "type \"missing\"\n"
      "key Enter\n"
      "expect 11 41 \"  FILE NOT FOUND! \"\n"
      "expect 20 41 \"PLEASE PRESS ESC KEY.\"\n"
      "key Esc\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
}

// Answering n goes back to the name with the typed text still in it, so Enter alone asks again.
TEST(FileConvertScenario, FromPqdWritesQuotedLinesAndAsksBeforeOverwriting) {
  Scenario scenario;
  scenario.writeFile("PQDTOOL.TEL", dataFileOf({"ADAMS|1", "CL\xB1MENT|2"}));
  scenario.writeFile("PQDTOOL.TMK", markFile(2));
  scenario.writeFile("LIST.PRN", "OLD");
  ScenarioResult result = scenario.run(std::string(
      "key F1 F6\n"
      "type \"82\"\n"
      "expect 8 39 \" From PQD\"\n"
      "type \"2\"\n"
      "type \"list\"\n"
      "key Enter\n"
      "expect 9 36 \"OVERWRITE OK? (Y/N) \"\n"
      "type \"n\"\n"
      "expect 7 36 \"FILE NAME\"\n"
      "key Enter\n"
      "expect 9 36 \"OVERWRITE OK? (Y/N) \"\n"
      "type \"y\"\n"
      "key Enter\n"
      "wait 10\n"
      "expect 7 4 \"DATA ITEMS          2\"\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // Comparing the whole file shows that "OLD" is replaced and not added to. Each field is quoted,
  // lines end in CRLF, and the byte 0xB1 in the second name comes out as a plain e.
  EXPECT_EQ(scenario.readFile("LIST.PRN"), "\"ADAMS\",\"1\"\r\n\"CLeMENT\",\"2\"\r\n");
}

// Choice 1 lets the user mark items before writing, where the tests with choice 2 go straight on.
// The first F4 marks ADAMS, two S-Down pass BAKER, and the second F4 marks CLARK.
TEST(FileConvertScenario, FromPqdWritesTheSelectedItems) {
  Scenario scenario;
  scenario.writeFile("PQDTOOL.TEL", dataFileOf({"ADAMS|1", "BAKER|2", "CLARK|3"}));
  scenario.writeFile("PQDTOOL.TMK", markFile(3));
  ScenarioResult result = scenario.run(std::string(
      "key F1 F6\n"
      "type \"821\"\n"
      "type \"sel\"\n"
      "key Enter\n"
      "expect 20 36 \"FILE CONVERT ENTER(YES)/ESC(NO)\"\n"
      "# SET on the first and the third (F4-SET is on page 3 of the bar)\n"
      "key F9 F4 S-Down S-Down F4\n"
      "key Enter\n"
      "wait 5\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // BAKER must be missing, and the two marked items keep their order in the list.
  EXPECT_EQ(scenario.readFile("SEL.PRN"), "\"ADAMS\",\"1\"\r\n\"CLARK\",\"3\"\r\n");
}

// Each name gets a fresh Scenario, so damage done in one round cannot hide or cause a failure in
// the next. The error has to come even after the y, and lower case must not get a name past the
// check.
TEST(FileConvertScenario, FromPqdNeverWritesOverTheProgramsOwnFiles) {
  // "PQD@SYS" alone would get .PRN; with its dot it names the settings file.
  for (const char *name : {"PQD@SYS.", "pqdtool.tmk", "AUTOEXEC.BAT"}) {
    SCOPED_TRACE(name);
    Scenario scenario;
    scenario.writeFile("PQDTOOL.TEL", dataFileOf({"ADAMS|1"}));
    scenario.writeFile("PQDTOOL.TMK", markFile(1));
    // The settings file has to exist beforehand, otherwise there would be nothing to compare after
    // the run.
    scenario.writeSettings(0, 1, 1, 1, 1);
    const std::string settings = scenario.readFile("PQD@SYS");
    scenario.writeFile("AUTOEXEC.BAT", "REM\r\n");
    ScenarioResult result = scenario.run(std::string(
        "key F1 F6\n"
        "type \"822\"\n"
        "type \"") + name + "\"\n"
        "key Enter\n"
        "type \"y\"\n"
        "expect 11 41 \"FILE CONVERT ERROR! \"\n"
        "key Esc\n" + kLeave);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // All three files are compared in every round, so a write that lands on a different one of
    // them is noticed too.
    EXPECT_EQ(scenario.readFile("PQD@SYS"), settings);
    EXPECT_EQ(scenario.readFile("AUTOEXEC.BAT"), "REM\r\n");
    EXPECT_EQ(scenario.readFile("PQDTOOL.TMK"), markFile(1));
  }
}

// No data file is written first, so the mode has no items. The error comes straight after choice
// 2, before any question about items or a file name.
TEST(FileConvertScenario, FromPqdOfAnEmptyModeIsAnError) {
  Scenario scenario;
  ScenarioResult result = scenario.run(std::string(
      "key F1 F6\n"
      "type \"82\"\n"
      "expect 11 41 \"FILE CONVERT ERROR! \"\n"
      "key Esc\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
}

}  // namespace
