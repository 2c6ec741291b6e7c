// PRINT seen from outside: "4 PRINT" of the DATA COMMUNICATION menu in each
// mode, into the headless host's printer file PRINTOUT.TXT.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scenario/scenario_files.h"
#include "tests/scenario/scenario_runner.h"

using namespace scenariofiles;

namespace {

// Seeds telephone or schedule files, plays a key script through Scenario::run and compares what
// was printed byte for byte. The mark files come from `words`, the expected lines from `line`. The
// first three tests read PRINTOUT.TXT; the last two use --printer to send the job to a place that
// fails, and check what the user is told and what stays unchanged.
std::string words(const std::vector<int> &values, size_t size = 30002) {
  std::string out;
  for (int v : values) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  }
  // The zero padding gives the mark file its full size. With size 2 only the count word remains,
  // ready for other bytes to be appended.
  out.resize(size, '\0');
  return out;
}

// Used for expected output only. line(2, "1993") is 2 + 4 + 2 = 8 bytes long, the CR LF included.
std::string line(int indent, const std::string &text) { return std::string(indent, ' ') + text + "\r\n"; }

// The mark file counts 2 entries, records 1 and 2, but only BAKER's page is expected. As the whole
// file is compared, any trace of ADAMS fails the test.
TEST(PrintScenario, SelectedTelephoneItemsGoToThePrinterFile) {
  Scenario scenario;
  scenario.writeFile("PQDTOOL.TEL", dataFileOf({"ADAMS|1", "BAKER|2"}));
  scenario.writeFile("PQDTOOL.TMK", words({2, 1, 2}));
  ScenarioResult result = scenario.run(std::string(
      "key F1 F6\n"
      "type \"3\"\n"
      "expect 16 37 \"4 PRINT\"\n"
      "type \"4\"\n"
      "expectpx 312 227 \"  P R I N T       \"\n"
      "type \"12\"\n"
      "expect 20 36 \"   PRINT   ENTER(YES)/ESC(NO)\"\n"
      "# page 3 of the bar has F4-SET\n"
      "key S-Down F9 F4\n"
      "key Enter\n"
      "wait 5\n") +
                                       kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(scenario.readFile("PRINTOUT.TXT"), "\r\n\r\n" + line(10, "----------  B  ----------") + "\r\n" +
                                                   line(10, " BAKER ") + line(10, " 2") + "\r\n\r\n\r\n\r\n");
}

// One schedule item of 5 April 1993, 09:00, record 1.
void writeSchedule(const Scenario &scenario) {
  scenario.writeFile("PQDTOOL.SCH", dataFileOf({"DENTIST"}));
  std::string mark = words({1}, 2);
  // The 12 bytes of one key, laid out as key() in schedule_test.cpp does: 93 is 1993 - 1900, then
  // month, day and 09:00. Four FF bytes leave the end time and the alarm unset, a 0 leaves the
  // item unmarked, and record 1 follows low byte first.
  mark += std::string{93, 4, 5, 9, 0, '\xFF', '\xFF', '\xFF', '\xFF', 0, 1, 0};
  mark.resize(30002, '\0');
  scenario.writeFile("PQDTOOL.SMK", mark);
}

// Two jobs in one session: first the single item, then the range from 1 to 30 April 1993, which
// holds the same item. The clock is set to the item's own day so that the Schedule opens on it.
TEST(PrintScenario, OneScheduleItemAndADateRange) {
  Scenario scenario;
  writeSchedule(scenario);
  ScenarioResult result = scenario.run(std::string(
      "key F4 F6\n"
      "type \"34\"\n"
      "expect 10 37 \"1 ONE DATA ITEM\"\n"
      "type \"1\"\n"
      "expect 20 36 \"   PRINT   ENTER(YES)/ESC(NO)\"\n"
      "key Enter\n"
      "wait 5\n"
      "key F6\n"
      "type \"342\"\n"
      "expectpx 308 268 \"MODE DATA PRINT    \"\n"
      "type \"1993\"\n"
      "key F5\n"
      "type \"4\"\n"
      "key F5\n"
      "type \"1\"\n"
      "key F5\n"
      "type \"1993\"\n"
      "key F5\n"
      "type \"4\"\n"
      "key F5\n"
      "type \"30\"\n"
      "key F5\n"
      "key Enter\n"
      "wait 5\n") +
                                       kLeave, {}, "1993-04-05 08:00");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string item = line(0, "1993-04-05 (MON)  09:00       DENTIST") + "\r\n";
  // The second job is added behind the first in the same file, so the item appears twice, each
  // time after two empty lines.
  EXPECT_EQ(scenario.readFile("PRINTOUT.TXT"), "\r\n\r\n" + item + "\r\n\r\n" + item);
}

// No data files are written: the month to print comes from the clock alone.
TEST(PrintScenario, OneCalendarMonth) {
  Scenario scenario;
  ScenarioResult result = scenario.run(std::string(
      "key F5 F6\n"
      "type \"34\"\n"
      "expect 10 37 \"1 MONTH\"\n"
      "type \"1\"\n"
      "key Enter\n"
      "wait 5\n") +
                                       kLeave, {}, "1993-04-05 08:00");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string text = scenario.readFile("PRINTOUT.TXT");
  // 2 bytes for the empty line, 8 for the year and 32 for the month line, which is 13 spaces, 17
  // characters and CR LF.
  EXPECT_EQ(text.substr(0, 2 + 8 + 32), "\r\n" + line(2, "1993") + line(13, "***  APRIL  ***  "));
  EXPECT_NE(text.find(line(7, " SUN MON TUE WED THU FRI SAT")), std::string::npos);
}

// The printer's path lies in a directory that does not exist, so it cannot be opened and the
// program keeps asking until Esc.
TEST(PrintScenario, EscWhileThePrinterIsNotReadyCancelsTheJob) {
  Scenario scenario;
  scenario.writeFile("PQDTOOL.TEL", dataFileOf({"ADAMS|1"}));
  scenario.writeFile("PQDTOOL.TMK", words({1, 1}));
  ScenarioResult result = scenario.run(std::string(
      "key F1 F6\n"
      "type \"3422\"\n"
      "key Enter\n"
      "wait 3\n"
      "expect 20 40 \"PRESS ESC KEY TO CANCEL\"\n"
      "key Esc\n"
      "expect 4 4 \"*** TELEPHONE DIRECTORY ***\"\n") +
                                       "text\n" + kLeave, {"--printer", "/nonexistent-dir/PRN"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_FALSE(scenario.exists("PRINTOUT.TXT"));
  // The user ended it: no message.
  EXPECT_EQ(result.output.find("PRINT ERROR"), std::string::npos) << result.output;
}

// The command reads the job to its end and then exits with 1, so the failure shows only in its
// exit status. Scenario::run puts the argument in single quotes; without them the shell that
// starts the program would act on the bar and the semicolon itself.
TEST(PrintScenario, APrinterCommandThatFailsIsToldToTheUser) {
  Scenario scenario;
  const std::string records = dataFileOf({"ADAMS|1"});
  const std::string marks = words({1, 1});
  scenario.writeFile("PQDTOOL.TEL", records);
  scenario.writeFile("PQDTOOL.TMK", marks);
  const std::vector<std::string> before = scenario.files();
  ScenarioResult result = scenario.run(std::string(
      "key F1 F6\n"
      "type \"3422\"\n"
      "key Enter\n"
      "wait 5\n"
      "expect 6 36 \"PRINT ERROR !!\"\n"
      "shot printerror\n"
      "key Esc\n"
      "expect 4 4 \"*** TELEPHONE DIRECTORY ***\"\n"
      "text\n") +
                                       kLeave, {"--printer", "|cat > /dev/null; exit 1"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // Esc closed the box and nothing else changed.
  EXPECT_EQ(result.output.find("PRINT ERROR"), std::string::npos) << result.output;
  EXPECT_EQ(scenario.files(), before);
  // The user's records and their order must survive a failed print job unchanged.
  EXPECT_EQ(scenario.readFile("PQDTOOL.TEL"), records);
  EXPECT_EQ(scenario.readFile("PQDTOOL.TMK"), marks);
}

}  // namespace
