// The Calendar seen from outside: the month pair with its highlighted days
// and the schedule marks of both areas, the selection and the pages at the
// ends of the range, the clears, the way to the Schedule and back, and what
// the calendar file holds afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scenario/scenario_files.h"
#include "tests/scenario/scenario_runner.h"

namespace {

// --- files built byte by byte ------------------------------------------------

using scenariofiles::record;
using scenariofiles::word;

constexpr int N = 0xFF;

struct Key {
  int year, month, day;
  int startHour = N, startMinute = N, endHour = N, endMinute = N;
};

// A schedule of one record per key, keys in the order given (date order).
void writeSchedule(const Scenario &scenario, const std::string &base, const std::vector<Key> &keys) {
  std::string data;
  std::string mark = word(static_cast<int>(keys.size()));
  int number = 1;
  for (const Key &k : keys) {
    data += record("ITEM " + std::to_string(number));
    mark += std::string{static_cast<char>(k.year - 1900),
                        static_cast<char>(k.month),
                        static_cast<char>(k.day),
                        static_cast<char>(k.startHour),
                        static_cast<char>(k.startMinute),
                        static_cast<char>(k.endHour),
                        static_cast<char>(k.endMinute),
                        '\xFF',
                        '\xFF',
                        '\0'};
    mark += word(number++);
  }
  data += std::string(384, '\xFF');
  mark.resize(30002, '\0');
  scenario.writeFile(base + ".SCH", data);
  scenario.writeFile(base + ".SMK", mark);
}

std::string monthRecord(int year, int month, std::vector<int> days = {}) {
  std::string r{static_cast<char>(year - 1900), static_cast<char>(month), 0, 0, 0, 0};
  for (int d : days) {
    r[2 + (d - 1) / 8] = static_cast<char>(r[2 + (d - 1) / 8] | (0x80 >> ((d - 1) % 8)));
  }
  return r;
}

const std::string kTrailer(6, '\0');

// --- where a day's box lies ------------------------------------------------------

// The bottom-left pixel of day `day`'s box in the month at text row `top`
// (6 the first month, 14 the second) whose first day is weekday `first`.
std::string boxColour(int top, int first, int day, int colour) {
  const int cell = first + day - 1;
  const int x = 296 + (cell % 7) * 32;
  const int y = (24 - (top + 2) - cell / 7) * 14;
  return "expectcolour " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(colour) + "\n";
}

// From the main screen into the Calendar; bar page 2 after it.
const char *const kEnter = "key F5\n";
const char *const kLeaveProgram = "key Esc Esc\n";

TEST(CalendarScenario, HighlightsAndMarksOfAPairFromBothAreas) {
  Scenario scenario;
  writeSchedule(scenario, "PQDTOOL",
                {{1995, 1, 5, 9, 0, 10, 0}, {1995, 1, 12, 9, 0}, {1995, 1, 12, 13, 0}, {1995, 1, 20, 11, 0, 13, 0},
                 {1995, 2, 3}});
  // The secret area is not open: its items mark days all the same.
  writeSchedule(scenario, "PQD@SEC", {{1995, 1, 25, 14, 0}, {1995, 2, 14, 23, 0, 1, 0}});
  // January 1995 starts on a Sunday, February on a Wednesday.
  std::string script = std::string(kEnter) + "key F2\n";  // IN: bar page 3
  for (int day : {1, 8, 9, 31}) {
    script += "key F1\ntype \"1995\"\nkey F5\ntype \"1\"\nkey F5\ntype \"" + std::to_string(day) + "\"\nkey F5\n";
    script += "key F4\n";
  }
  script +=
      "expect 6 37 \"[ 1995 - 1 ]\"\n"
      "expect 14 37 \"[ 1995 - 2 ]\"\n"
      "expect 8 54 \"5˙\"\n"
      "expect 9 53 \"12:\"\n"
      "expect 10 57 \"20:\"\n"
      "expect 11 49 \"25․\"\n"
      "expect 16 58 \"3:\"\n"
      "expect 18 45 \"14․\"\n";
  script += boxColour(6, 0, 1, 2) + boxColour(6, 0, 8, 2) + boxColour(6, 0, 9, 2) + boxColour(6, 0, 31, 4) +
            boxColour(6, 0, 2, 0);
  // The weekday names of the week panel show the highlights of the 31st's week.
  script += "expect 11 1 \"TUE 31\"\n";
  script += "shot pair\n";
  script += kLeaveProgram;
  ScenarioResult result = scenario.run(script, {}, "1995-01-10 09:00");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(scenario.readFile("PQDTOOL.CAL"),
            monthRecord(1995, 1, {1, 8, 9, 31}) + monthRecord(1995, 2) + kTrailer);
  EXPECT_EQ(scenario.readFile("PQDTOOL.CAL").substr(0, 6), std::string("\x5F\x01\x81\x80\x00\x02", 6));
}

struct PageCase {
  const char *name;
  const char *clock;
  const char *keys;
  const char *first;   // the first month shown after the keys
  const char *second;
};
void PrintTo(const PageCase &c, std::ostream *out) { *out << c.name; }

class CalendarPaging : public ::testing::TestWithParam<PageCase> {};

TEST_P(CalendarPaging, StaysInTheRange) {
  const PageCase &c = GetParam();
  Scenario scenario;
  std::string script = std::string(kEnter) + c.keys + "\n";
  script += std::string("expect 6 37 \"") + c.first + "\"\nexpect 14 37 \"" + c.second + "\"\n" + kLeaveProgram;
  ScenarioResult result = scenario.run(script, {}, c.clock);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, CalendarPaging,
    ::testing::Values(
        PageCase{"IntoTheNextYear", "1999-11-02 10:00", "key PgDn", "[ 2000 - 1 ]", "[ 2000 - 2 ]"},
        PageCase{"PairOfNovemberForward", "1999-11-02 10:00", "key PgUp PgDn PgDn", "[ 2000 - 1 ]", "[ 2000 - 2 ]"},
        PageCase{"LastPairStays", "2099-11-20 10:00", "key PgDn PgDn", "[ 2099 - 11]", "[ 2099 - 12]"},
        PageCase{"DecemberIsTheSecondMonth", "2099-12-20 10:00", "key PgDn", "[ 2099 - 11]", "[ 2099 - 12]"},
        PageCase{"ToTheLastPair", "2099-09-20 10:00", "key PgDn", "[ 2099 - 11]", "[ 2099 - 12]"},
        // The clock cannot start before 1970: the date entry gets there.
        PageCase{"FirstPairStays", "1995-01-20 10:00",
                 "key F1\ntype \"1901\"\nkey F5\ntype \"1\"\nkey F5\ntype \"1\"\nkey F5\n"
                 "key Left Up PgUp\nexpectcolour 360 224 4",
                 "[ 1901 - 1 ]", "[ 1901 - 2 ]"},
        PageCase{"BackToTheFirstPair", "1995-01-20 10:00",
                 "key F1\ntype \"1901\"\nkey F5\ntype \"2\"\nkey F5\ntype \"1\"\nkey F5\nkey PgUp", "[ 1901 - 1 ]",
                 "[ 1901 - 2 ]"},
        PageCase{"CalendarKeyPagesWithNoDay", "1995-03-02 10:00", "key F9 F9 F5", "[ 1995 - 5 ]", "[ 1995 - 6 ]"},
        PageCase{"RightFromTheLastDayMovesThePair", "1995-11-02 10:00", "key Left Right", "[ 1996 - 1 ]",
                 "[ 1996 - 2 ]"},
        PageCase{"LeftFromTheFirstDayMovesThePairBack", "1995-11-02 10:00", "key Right Left", "[ 1995 - 9 ]",
                 "[ 1995 - 10]"},
        PageCase{"NothingAfterTheLastDay", "2099-11-02 10:00", "key Left Right Down", "[ 2099 - 11]",
                 "[ 2099 - 12]"}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(CalendarScenario, RightFromTheLastDaySelectsTheFirstOfTheNextPair) {
  Scenario scenario;
  // Left with no day selects 31 December; Right then 1 January 1996 (a Monday).
  std::string script = std::string(kEnter) + "key Left Right\n" + boxColour(6, 1, 1, 4) + boxColour(6, 1, 2, 0) +
                       "expect 9 1 \"MON  1\"\n" + kLeaveProgram;
  ScenarioResult result = scenario.run(script, {}, "1995-11-02 10:00");
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(CalendarScenario, TypedDayNumbers) {
  Scenario scenario;
  // April 1995 starts on a Saturday (6), May on a Monday.
  std::string script = std::string(kEnter) + "type \"3\"\n" + boxColour(6, 6, 3, 4) + "type \"1\"\n" +
                       boxColour(6, 6, 1, 4) + boxColour(6, 6, 3, 0) + "type \"2\"\n" + boxColour(6, 6, 12, 4) +
                       "type \"0\"\n" + boxColour(6, 6, 20, 4) + "type \"0\"\n" + boxColour(6, 6, 20, 0) +
                       kLeaveProgram;
  ScenarioResult result = scenario.run(script, {}, "1995-04-02 10:00");
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(CalendarScenario, ClearingAMonthAndARangeOfMonths) {
  Scenario scenario;
  scenario.writeFile("PQDTOOL.CAL", monthRecord(1995, 1, {1}) + monthRecord(1995, 4, {2}) +
                                        monthRecord(1995, 3, {3, 4}) + monthRecord(1995, 2, {5}) +
                                        monthRecord(1994, 12, {6}) + monthRecord(1996, 5, {7, 8}) + kTrailer);
  std::string script = std::string(kEnter) + "key F2\n";  // IN: bar page 3
  // ONE-MONTH HIGHLIGHT CLEAR of May 1996, the month of the selected day.
  script += std::string("key F1\ntype \"1996\"\nkey F5\ntype \"5\"\nkey F5\ntype \"8\"\nkey F5\n");
  script += "key F6\ntype \"5\"\nexpectpx 296 160 \" ONE-MONTH HIGHLIGHT CLEAR ?\"\ntype \"y\"\n";
  script += "expect 6 37 \"[ 1996 - 5 ]\"\n" + boxColour(6, 3, 8, 0);
  // MULTIPLE MONTH HIGHLIGHT CLEAR up to March 1995, first cancelled with N.
  script += "key F6\ntype \"0\"\nexpect 7 38 \"1901 - 1\"\ntype \"1995\"\nkey F5\ntype \"3\"\nkey F5\n";
  script += "shot range\nexpect 8 48 \"YES(Y)/NO(N)\"\ntype \"n\"\nexpectpx 308 268 \"CALENDAR\"\n";
  script += "key F6\ntype \"0\"\ntype \"1995\"\nkey F5\ntype \"3\"\nkey F5\ntype \"Y\"\n";
  script += kLeaveProgram;
  ScenarioResult result = scenario.run(script, {}, "1995-01-10 09:00");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(scenario.readFile("PQDTOOL.CAL"),
            monthRecord(1995, 4, {2}) + monthRecord(1995, 3) + monthRecord(1996, 5) + monthRecord(1996, 6) + kTrailer);
}

TEST(CalendarScenario, ToTheScheduleAtTheSelectedDayAndBack) {
  Scenario scenario;
  writeSchedule(scenario, "PQDTOOL", {{1995, 1, 12, 9, 0, 10, 0}});
  std::string script = std::string(kEnter) + "type \"12\"\n";
  // Bar page 2 to 3 to 1, then F4: the Schedule on 12 January 1995; the
  // bar stays on page 1 in both modes.
  script += "key F9 F9 F4\nexpect 6 47 \"1995 -  1 - 12 (THU)\"\nexpect 7 36 \" 9:00\"\n";
  // Straight back: the kept month with the kept day selected.
  script += "key F5\nexpect 6 37 \"[ 1995 - 1 ]\"\n" + boxColour(6, 0, 12, 4);
  // From the Telephone the Calendar opens on today with no day selected.
  script += "key F1\nkey F5\n" + boxColour(6, 0, 12, 0) + boxColour(6, 0, 10, 0);
  script += kLeaveProgram;
  ScenarioResult result = scenario.run(script, {}, "1995-01-10 09:00");
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(CalendarScenario, AFullCalendarSaysSoAndStoresNothing) {
  Scenario scenario;
  // 2400 records, none of them for January 1995.
  std::string file;
  for (int i = 0; i < 2400; ++i) {
    int m = i % 2388;
    int year = 1901 + m / 12;
    int month = 1 + m % 12;
    if (year == 1995 && month <= 2) {
      year = 1990;
    }
    file += monthRecord(year, month);
  }
  file += kTrailer;
  scenario.writeFile("PQDTOOL.CAL", file);
  std::string script = std::string(kEnter) + "key F2\ntype \"9\"\nkey F4\n";
  script += "expect 6 36 \"CALENDAR FULL !!\"\nkey Esc\n";
  script += "expect 6 37 \"[ 1995 - 1 ]\"\n" + boxColour(6, 0, 9, 4) + kLeaveProgram;
  ScenarioResult result = scenario.run(script, {}, "1995-01-10 09:00");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(scenario.readFile("PQDTOOL.CAL"), file);
}

}  // namespace

namespace {

// The Calendar only reads the schedules' files, even a pair the Schedule
// would have to mend: an insert cut short (one record more than keys) and a
// mark file shorter than its 30002 bytes stay as they are, byte for byte.
TEST(CalendarScenario, TheScheduleFilesAreReadAndNeverWritten) {
  Scenario scenario;
  writeSchedule(scenario, "PQDTOOL", {{1995, 1, 12, 9, 0}});
  std::string data = scenario.readFile("PQDTOOL.SCH");
  data.insert(384, record("CUT SHORT"));
  scenario.writeFile("PQDTOOL.SCH", data);
  std::string mark = scenario.readFile("PQDTOOL.SMK").substr(0, 14);
  scenario.writeFile("PQDTOOL.SMK", mark);
  ScenarioResult result = scenario.run(std::string(kEnter) + "expect 9 53 \"12\xCB\x99\"\n" + kLeaveProgram, {},
                                       "1995-01-10 09:00");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(scenario.readFile("PQDTOOL.SCH"), data);
  EXPECT_EQ(scenario.readFile("PQDTOOL.SMK"), mark);
}

// SET and the clears write the calendar at once, so what the pair shows is
// on the disk whatever ends the program (here the script, while the mode
// waits); one whose write fails says so and shows what the file still holds.
TEST(CalendarScenario, AHighlightOrAClearIsOnTheDiskAsSoonAsItShows) {
  struct Case {
    const char *name;
    std::string action;
    std::vector<std::string> options;
    std::string after;
    int exitCode;
    std::string file;
  };
  const std::string set = "type \"9\"\nkey F4\n";
  const std::string clearMonth = "key F6\ntype \"5\"\ntype \"y\"\n";
  const std::string clearRange = "key F6\ntype \"0\"\ntype \"1995\"\nkey F5\ntype \"1\"\nkey F5\ntype \"Y\"\n";
  const std::string highlighted = monthRecord(1995, 1, {12}) + monthRecord(1995, 2, {3}) + kTrailer;
  const std::string failed = "expect 6 36 \"WRITE ERROR !!\"\nkey Esc\n";
  const std::vector<std::string> createFails = {"--faults", "PQDTOOL.$CA:create:1:denied"};
  const std::vector<std::string> reopenFails = {"--faults", "PQDTOOL.CAL:open:2:denied"};
  const std::vector<std::string> unreadable = {"--faults", "PQDTOOL.CAL:open:1:handles:persist"};
  const Case cases[] = {
      {"set, the program ends in the mode", set, {}, "", 3, monthRecord(1995, 1, {9}) + monthRecord(1995, 2) + kTrailer},
      {"set, the write fails", set, createFails, failed + boxColour(6, 0, 9, 4) + "key F2\n" + kLeaveProgram, 0,
       monthRecord(1995, 1) + monthRecord(1995, 2) + kTrailer},
      {"month clear, the program ends in the mode", clearMonth, {}, "", 3,
       monthRecord(1995, 1) + monthRecord(1995, 2, {3}) + kTrailer},
      {"month clear, the write fails", clearMonth, createFails,
       failed + boxColour(6, 0, 12, 2) + "key F2\n" + kLeaveProgram, 0, highlighted},
      {"range clear, the program ends in the mode", clearRange, {}, "", 3,
       monthRecord(1995, 1) + monthRecord(1995, 2, {3}) + kTrailer},
      // The file written, it cannot be opened again: the change stands, and
      // no box covers the pair.
      {"set, the new file cannot be opened again", set, reopenFails,
       "expect 6 37 \"[ 1995 - 1 ]\"\n" + boxColour(6, 0, 9, 4) + "key F2\n" + kLeaveProgram, 0,
       monthRecord(1995, 1, {9}) + monthRecord(1995, 2) + kTrailer},
      {"month clear, the new file cannot be opened again", clearMonth, reopenFails,
       "expect 6 37 \"[ 1995 - 1 ]\"\n" + boxColour(6, 0, 12, 0) + boxColour(14, 3, 3, 2) + "key F2\n" +
           kLeaveProgram,
       0, monthRecord(1995, 1) + monthRecord(1995, 2, {3}) + kTrailer},
      // A calendar that could not be read takes no highlight, and says so;
      // leaving it asks a second time, as after any failed write.
      {"set, the calendar cannot be read", set, unreadable,
       failed + boxColour(6, 0, 9, 4) + "key F2\nkey Esc Esc Esc\n", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    if (c.action != set) {
      scenario.writeFile("PQDTOOL.CAL", highlighted);
    }
    std::string script = std::string(kEnter) + "key F2\n" + c.action + c.after;
    ScenarioResult result = scenario.run(script, c.options, "1995-01-10 09:00");
    ASSERT_EQ(result.exitCode, c.exitCode) << result.output;
    EXPECT_EQ(scenario.readFile("PQDTOOL.CAL"), c.file);
  }
}

TEST(CalendarScenario, AFailedWriteOnLeavingKeepsTheModeOpenOnce) {
  // The new calendar cannot be created (SET wrote the first): the user is
  // told and stays; leaving again leaves, and when that write fails too the
  // highlight SET stored is still there.
  const std::string told = "expect 6 36 \"WRITE ERROR !!\"\nkey Esc\n";
  const struct {
    const char *name;
    const char *fault;
    std::string afterSecondLeave;
  } cases[] = {
      {"the second write works", "PQDTOOL.$CA:create:2:denied", ""},
      {"every later write fails", "PQDTOOL.$CA:create:2:denied:persist", told},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    std::string script = std::string(kEnter) + "key F2\ntype \"9\"\nkey F4\nkey F2\n";
    script += "key Esc\n" + told + "expect 6 37 \"[ 1995 - 1 ]\"\n";
    script += "key Esc\n" + c.afterSecondLeave;
    ScenarioResult result = scenario.run(script, {"--faults", c.fault}, "1995-01-10 09:00");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(scenario.readFile("PQDTOOL.CAL"), monthRecord(1995, 1, {9}) + monthRecord(1995, 2) + kTrailer);
  }
}

TEST(CalendarScenario, FileChangeTakesTheCalendarOfTheNewName) {
  Scenario scenario;
  scenario.writeFile("PQDTOOL.CAL", monthRecord(1995, 1, {2}) + kTrailer);
  scenario.writeFile("OTHER.CAL", monthRecord(1995, 1, {3}) + kTrailer);
  std::string script = std::string(kEnter) + boxColour(6, 0, 2, 2) + boxColour(6, 0, 3, 0);
  script += "key F6\ntype \"0\"\nkey BS BS BS BS BS BS BS\ntype \"OTHER\"\nkey Enter\n";
  script += boxColour(6, 0, 2, 0) + boxColour(6, 0, 3, 2) + "key F2\ntype \"4\"\nkey F4\nkey F2\n" + kLeaveProgram;
  ScenarioResult result = scenario.run(script, {}, "1995-01-10 09:00");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(scenario.readFile("OTHER.CAL"), monthRecord(1995, 1, {3, 4}) + monthRecord(1995, 2) + kTrailer);
  EXPECT_EQ(scenario.readFile("PQDTOOL.CAL"), monthRecord(1995, 1, {2}) + monthRecord(1995, 2) + kTrailer);
}

}  // namespace

namespace {

TEST(CalendarScenario, AFileChangeThatCannotLoadKeepsTheOldCalendar) {
  Scenario scenario;
  scenario.writeFile("PQDTOOL.CAL", monthRecord(1995, 1, {2}) + kTrailer);
  std::string script = std::string(kEnter) + "key F6\ntype \"0\"\nkey BS BS BS BS BS BS BS\ntype \"Z:\\\\OTHER\"\n";
  script += "key Enter\nexpect 6 36 \"Invalid drive or file name.\"\nkey Esc\n" + boxColour(6, 0, 2, 2);
  script += "key F2\ntype \"4\"\nkey F4\nkey F2\n" + std::string(kLeaveProgram);
  ScenarioResult result = scenario.run(script, {}, "1995-01-10 09:00");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(scenario.readFile("PQDTOOL.CAL"), monthRecord(1995, 1, {2, 4}) + monthRecord(1995, 2) + kTrailer);
}

}  // namespace

namespace {

TEST(CalendarScenario, TheMonthToTransmitIsShownAlone) {
  Scenario scenario;
  scenario.writeFile("PQDTOOL.CAL", monthRecord(1995, 2, {14}) + kTrailer);
  // FUNCTION, 3 DATA COMMUNICATION, 1 TRANSMIT, 1 MONTH.
  std::string script = std::string(kEnter) + "key F6\ntype \"3\"\ntype \"1\"\ntype \"1\"\n";
  script += "expect 6 37 \"[ 1995 - 1 ]\"\nexpect 14 37 \"            \"\n";
  script += "expect 20 36 \" TRANSMIT  ENTER(YES)/ESC(NO)\"\n";
  // February 1995 starts on a Wednesday.
  script += "key PgDn\nexpect 6 37 \"[ 1995 - 2 ]\"\n" + boxColour(6, 3, 14, 2) + "expect 18 37 \"                \"\n";
  script += "key Esc\nexpect 6 37 \"[ 1995 - 1 ]\"\nexpect 14 37 \"[ 1995 - 2 ]\"\n" + std::string(kLeaveProgram);
  ScenarioResult result = scenario.run(script, {}, "1995-01-10 09:00");
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

}  // namespace

namespace {

TEST(CalendarScenario, TheDataCommunicationWindowLeavesNoEdgeOfTheFunctionMenu) {
  Scenario scenario;
  // IN, FUNCTION, 3 DATA COMMUNICATION: the window ends at x 538; the
  // FUNCTION window, 7 pixels wider, had its frame at x 545.
  std::string script = "key F5 F2 F6\nexpectcolour 545 150 2\ntype \"3\"\nexpect 12 37 \"2 RECEIVE\"\n";
  script += "expectcolour 545 150 0\nexpectcolour 538 150 2\nkey Esc\nexpect 6 37 \"[ 2026 - 12]\"\nkey Esc Esc\n";
  ScenarioResult result = scenario.run(script);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

}  // namespace
