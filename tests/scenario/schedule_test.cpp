// The Schedule seen from outside: the week panel's bars on every time
// frame, the day list and its scrolling, moving the date, typing an item
// with its times and alarm, the alarm clash, the searches and the FUNCTION
// entries, with the files they leave.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/scenario/scenario_files.h"
#include "tests/scenario/scenario_runner.h"

namespace {

// Drives the Schedule with small scripts and checks both the screen and the files. A test
// describes its fixture as Item values in key order; writeSchedule turns them into a data file of
// text records and a mark file of 12-byte keys. row() and colour() build script lines that check
// the screen during the run, so most tests look just at the exit code. Afterwards keysOf and
// recordText read the files back, and key() builds the expected bytes the same way as the
// fixture's. This value in an hour or minute byte means that no time is set.
constexpr int kNone = 0xFF;

// One item of a fixture: its key values and its text.
struct Item {
  // The full year, such as 2026. key() subtracts 1900 to make it fit one byte.
  int year, month, day;
  int startHour = kNone, startMinute = kNone, endHour = kNone, endMinute = kNone;
  int alarmHour = kNone, alarmMinute = kNone;
  int mark = 0;
  std::string text;
};

using scenariofiles::record;

// Twelve bytes: date, start, end, alarm, mark and the record number, low byte first. An item on
// 2026-12-22 from 9:30 to 10:15 with mark 1 and no alarm in record 2 gives 7E 0C 16 09 1E 0A 0F FF
// FF 01 02 00.
std::string key(const Item &item, int recordNumber) {
  const int bytes[12] = {item.year - 1900, item.month,      item.day,       item.startHour,
                         item.startMinute, item.endHour,    item.endMinute, item.alarmHour,
                         item.alarmMinute, item.mark,       recordNumber & 0xFF, recordNumber >> 8};
  std::string entry;
  for (int b : bytes) {
    entry.push_back(static_cast<char>(b));
  }
  return entry;
}

// The items in key order, record k + 1 for item k.
void writeSchedule(const Scenario &scenario, const std::vector<Item> &items) {
  std::string data;
  // The mark file starts with the number of keys as a 16-bit word, low byte first.
  std::string mark{static_cast<char>(items.size() & 0xFF), static_cast<char>(items.size() >> 8)};
  for (size_t k = 0; k < items.size(); ++k) {
    data += record(items[k].text);
    // Records count from 1. The keys are written in the order given and nothing sorts them here,
    // so the caller must pass the items in key order.
    mark += key(items[k], static_cast<int>(k) + 1);
  }
  data += std::string(384, '\xFF');
  // The file has a fixed size: the 2-byte count and 30000 bytes, room for 2500 keys. The unused
  // part is zero.
  mark.resize(30002, '\0');
  scenario.writeFile("PQDTOOL.SCH", data);
  scenario.writeFile("PQDTOOL.SMK", mark);
}

// The keys of the mark file as they stand, each as 12 bytes.
std::vector<std::string> keysOf(const std::string &markFile) {
  std::vector<std::string> keys;
  // A file too short to hold the count gives an empty list.
  if (markFile.size() < 2) {
    return keys;
  }
  const int count = static_cast<uint8_t>(markFile[0]) | (static_cast<uint8_t>(markFile[1]) << 8);
  // The count decides how many entries are read, so the zero padding does not turn into keys. A
  // count that points beyond the file would make substr throw and fail the test.
  for (int k = 0; k < count; ++k) {
    keys.push_back(markFile.substr(2 + 12 * static_cast<size_t>(k), 12));
  }
  return keys;
}

// The key bytes 0-9 (date, times, alarm, mark) of an item.
std::string keyValues(const Item &item) { return key(item, 0).substr(0, 10); }

// Record 2 starts at byte 384. The text ends before the first end byte; a text that fills the
// record has none, and then all 384 bytes are returned.
std::string recordText(const std::string &dataFile, int recordNumber) {
  std::string bytes = dataFile.substr(static_cast<size_t>(recordNumber - 1) * 384, 384);
  return bytes.substr(0, bytes.find('\xFF'));
}

// Mouse present (a bus mouse), function-key bar shown, the time frame given.
void writeSettings(const Scenario &scenario, int frame, int keysShown = 1) {
  scenario.writeSettings(1, 1, keysShown ? 1 : 2, frame, 1);
}

// Makes one script line: row(7, 36, "09:") becomes expect 7 36 "09:". The text is put between the
// quotes as it is, so it must not contain a quote itself.
std::string row(int r, int column, const std::string &text) {
  return "expect " + std::to_string(r) + " " + std::to_string(column) + " \"" + text + "\"\n";
}

// Makes a script line that checks the colour of one pixel. y counts from the bottom of the screen,
// while the rows of row() count from the top.
std::string colour(int x, int y, int c) {
  return "expectcolour " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(c) + "\n";
}

// The shared header has a constant of the same name with four Esc keys. Only `record` is taken
// from that namespace, so the plain name means this one here.
const char *const kLeave = "key Esc\nkey Esc\nkey Esc\n";

// --- the week panel ---------------------------------------------------------

// The week of Tuesday 22 December 2026 (the scenarios' clock): one item on
// each day, each a case of the bar rule.
std::vector<Item> weekOfBars() {
  // The dates run from Sunday to Saturday, so the item at index k is the one that a Bar with
  // weekday k describes. Ascending dates also keep the list in key order.
  return {
      {2026, 12, 20, kNone, kNone, kNone, kNone, kNone, kNone, 0, "NO TIME"},
      {2026, 12, 21, 7, 0, 9, 30, kNone, kNone, 0, "SEVEN TO HALF PAST NINE"},
      {2026, 12, 22, 22, 0, 2, 0, kNone, kNone, 0, "PAST MIDNIGHT"},
      {2026, 12, 23, 5, 0, 6, 0, kNone, kNone, 0, "EARLY"},
      {2026, 12, 24, 13, 15, kNone, kNone, kNone, kNone, 0, "NO END"},
      {2026, 12, 25, 19, 0, 23, 0, kNone, kNone, 0, "EVENING"},
      {2026, 12, 26, 21, 0, 9, 0, kNone, kNone, 0, "OVERNIGHT"},
  };
}

// The bar of a day row: x1..x2 in colour 3 with the bar area's colour 5
// around it, or (x1 = 0) the marker left of the area.
struct Bar {
  // 0 is Sunday and 6 is Saturday.
  int weekday;
  // Both ends belong to the bar. An item without an end time has x1 equal to x2, a bar one pixel
  // wide.
  int x1, x2;
};

struct FrameCase {
  int frame;
  const char *scale;
  // Worked out with the formula at the test values. On frame 4, which starts at 8:00 with 16
  // pixels to the hour and 4 to the quarter, 13:15 is at 67 + 5 x 16 + 4 = 151. A start before the
  // scale is drawn from 64, so 7:00 to 9:30 becomes 64 to 91.
  std::vector<Bar> bars;
};

class WeekBars : public testing::TestWithParam<FrameCase> {};

// The same seven items are shown on each time frame, so that the frame alone decides between a
// full bar, a cut one and a marker. The expectations are collected into one script, so each frame
// takes a single run.
TEST_P(WeekBars, EachItemHasItsBarOrMarkerWhereTheTimeScalePutsIt) {
  const FrameCase &c = GetParam();
  Scenario scenario;
  writeSettings(scenario, c.frame);
  writeSchedule(scenario, weekOfBars());
  std::string script = "key F4\n" + row(5, 8, c.scale) + row(4, 7, "[ 2026 - 12]") + colour(56, 260, 5) +
                       colour(263, 260, 5) + colour(67, 264, 5) + colour(67, 256, 5);
  for (const Bar &bar : c.bars) {
    // A day takes two text rows of 14 pixels, starting at row 7. For Tuesday this is 336 - 14 x 11
    // + 6 = 188, a height inside the bar that later tests use directly.
    const int y = 336 - 14 * (7 + 2 * bar.weekday) + 6;
    // With a marker the first and last columns of the area must still have its own colour, which
    // shows that no bar was drawn as well.
    if (bar.x1 == 0) {
      script += colour(59, y, 3) + colour(64, y, 5) + colour(263, y, 5);
      continue;
    }
    script += colour(bar.x1, y, 3) + colour(bar.x2, y, 3);
    // A bar that starts at 64 fills the area from its left edge, so the pixel before it is outside
    // and has colour 0.
    script += colour(bar.x1 - 1, y, bar.x1 == 64 ? 0 : 5);
    // 263 is the last column of the area, so a bar that reaches it has no neighbour to check.
    if (bar.x2 < 263) {
      script += colour(bar.x2 + 1, y, 5);
    }
  }
  script += "shot frame" + std::to_string(c.frame) + "\n";
  ScenarioResult result = scenario.run(script + kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// x(h, m) = 67 + (h - first hour) x P + (m div 15) x Q.
INSTANTIATE_TEST_SUITE_P(
    TimeFrames, WeekBars,
    testing::Values(
        FrameCase{1, "0   4   8  12  16  20  24",
                  {{0, 0, 0}, {1, 123, 143}, {2, 243, 263}, {3, 107, 115}, {4, 173, 173}, {5, 219, 251}, {6, 235, 263}}},
        FrameCase{2, "6  8 10 12 14 16 18 20 22",
                  {{0, 0, 0}, {1, 79, 109}, {2, 259, 263}, {3, 64, 67}, {4, 154, 154}, {5, 223, 263}, {6, 247, 263}}},
        FrameCase{3, "8 10 12 14 16 18 20 22",
                  {{0, 0, 0}, {1, 64, 85}, {2, 235, 263}, {3, 0, 0}, {4, 130, 130}, {5, 199, 263}, {6, 223, 263}}},
        FrameCase{4, "8  10  12  14  16  18  20",
                  {{0, 0, 0}, {1, 64, 91}, {2, 0, 0}, {3, 0, 0}, {4, 151, 151}, {5, 243, 263}, {6, 64, 83}}}),
    [](const testing::TestParamInfo<FrameCase> &param) { return "Frame" + std::to_string(param.param.frame); });

// The stored 9 is none of the four frames. The scale expected is the one of frame 1.
TEST(ScheduleScenario, ATimeFrameOutsideTheSettingsRangeShowsTheWholeDay) {
  Scenario scenario;
  writeSettings(scenario, 9);
  ScenarioResult result = scenario.run("key F4\n" + row(5, 8, "0   4   8  12  16  20  24") + kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(ScheduleScenario, TheWeekShowsTodayHighlightedDaysAndTheSelection) {
  Scenario scenario;
  writeSettings(scenario, 1);
  // December 2026 with the 24th and 25th highlighted, then the trailing record.
  scenario.writeFile("PQDTOOL.CAL", std::string("\x7E\x0C\x00\x00\x01\x80", 6) + std::string(6, '\0'));
  // Thursday the 24th is highlighted in the calendar file, so its name has colour 2, while
  // Tuesday's keeps colour 1. The selection bar is at height 180, in Tuesday's row; at 208, in
  // Monday's row, the background is plain.
  ScenarioResult result = scenario.run("key F4\n" + row(7, 1, "SUN 20") + row(11, 1, "TUE 22") + row(19, 1, "SAT 26") +
                                       row(6, 47, "2026 - 12 - 22 (TUE)") +
                                       // the selection bar behind Tuesday, the names in the calendar's colours
                                       colour(10, 180, 4) + colour(270, 180, 4) + colour(10, 208, 0) +
                                       // the top bar of the T of THU and of TUE
                                       colour(8, 137, 2) + colour(8, 193, 1) +
                                       kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// --- the day list -------------------------------------------------------------

std::vector<Item> twentyOneLineItems() {
  // Twenty items, one minute apart from 8:01 to 8:20. None has an end time, so each takes one
  // line, and the different starts fix their order.
  std::vector<Item> items;
  for (int k = 1; k <= 20; ++k) {
    char text[16];
    std::snprintf(text, sizeof text, "ITEM %02d", k);
    items.push_back({2026, 12, 22, 8, k, kNone, kNone, kNone, kNone, 0, text});
  }
  return items;
}

// Rows 7 to 20 show 14 lines. The first page therefore ends with item 14, and the second has items
// 15 to 20 on rows 7 to 12 with a blank row 13. A further PgDn changes nothing, and two single
// steps down put item 3 on the first row.
TEST(ScheduleScenario, PageDownShowsTheRestOfAFullDayAndPageUpTheFirstPage) {
  Scenario scenario;
  writeSettings(scenario, 1);
  writeSchedule(scenario, twentyOneLineItems());
  ScenarioResult result = scenario.run(
      "key F4\n" + row(7, 36, " 8:01 ITEM 01") + row(20, 42, "ITEM 14") + "shot daylist\n" + "key PgDn\n" +
      row(7, 42, "ITEM 15") + row(12, 42, "ITEM 20") + row(13, 35, "                                ") +
      "key PgDn\n" + row(7, 42, "ITEM 15") + "key PgUp\n" + row(7, 42, "ITEM 01") + row(20, 42, "ITEM 14") +
      "key Down Down\n" + row(7, 42, "ITEM 03") + row(20, 42, "ITEM 16") + "key Up\n" + row(7, 42, "ITEM 02") +
      kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(ScheduleScenario, DownStopsWhenTheDaysLastLineStandsOnTheFirstRow) {
  Scenario scenario;
  writeSettings(scenario, 1);
  writeSchedule(scenario, {{2026, 12, 22, 9, 0, 10, 30, 8, 45, 1, "WITH END AND ALARM"},
                           {2026, 12, 22, 11, 0, kNone, kNone, kNone, kNone, 0, "SECOND"}});
  // The first item takes three lines: its start, the range mark and its end. Three steps down
  // bring 11:00 to the first row, and the fourth has no effect. One step up shows 10:30, so the
  // list scrolls by lines and not by items.
  ScenarioResult result = scenario.run(
      "key F4\n" + row(7, 35, "\u25BA 9:00") + row(8, 38, "\u2193") + row(9, 36, "10:30") + row(10, 36, "11:00 SECOND") +
      "key Down Down Down\n" + row(7, 36, "11:00 SECOND") + row(8, 35, "      ") + "key Down\n" +
      row(7, 36, "11:00 SECOND") + "key Up\n" + row(7, 36, "10:30") + kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(ScheduleScenario, TheAlarmViewShowsAlarmTimesAndDashesInsteadOfTheTimes) {
  Scenario scenario;
  writeSettings(scenario, 1);
  writeSchedule(scenario, {{2026, 12, 22, 9, 0, 10, 30, 8, 45, 0, "WITH ALARM"},
                           {2026, 12, 22, 11, 0, 12, 0, kNone, kNone, 0, "WITHOUT"}});
  // The item keeps its three lines in the alarm view, but the rows of the range mark and the end
  // time are blank. An item without an alarm shows dashes. The second F8 brings the start times
  // back.
  ScenarioResult result = scenario.run("key F4\nkey F9 F8\n" + row(6, 36, "ALARM ") + row(7, 36, " 8:45") +
                                       row(8, 36, "     ") + row(9, 36, "     ") + row(10, 36, "--:-- WITHOUT") +
                                       row(11, 36, "     ") + "key F8\n" + row(6, 36, "      ") +
                                       row(7, 36, " 9:00") + kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// --- moving the date -----------------------------------------------------------

struct MoveCase {
  const char *name;
  const char *clock;
  const char *jump;  // a search that selects the date of an item first, or ""
  // A complete script line without its line end, so that a case can use a click as well as keys.
  const char *keys;
  const char *header;  // row 6 from column 47 afterwards
};

// Carries the parameter and nothing else; each case starts from its own clock.
class DateMoves : public testing::TestWithParam<MoveCase> {};

// A step by day stays inside the week shown: from Sunday, S-Up does nothing, while 31 December
// 2026 goes on to 1 January because both are in one week. A step by week lands on the nearest day
// of the other week: from Tuesday the 22nd back to Saturday the 19th, or on to Sunday the 27th.
// Dates before 1901 or after 2099 are refused, also when they are clicked in a week that is partly
// inside.
TEST_P(DateMoves, TheSelectedDateMovesAndStopsAtTheRangesEnds) {
  const MoveCase &c = GetParam();
  Scenario scenario;
  writeSettings(scenario, 1);
  // The clock does not go back before 1980: the first week is reached by a search.
  writeSchedule(scenario, {{1901, 1, 1, kNone, kNone, kNone, kNone, kNone, kNone, 0, "FIRST DAY"}});
  // An empty text means no search, and the case starts on the clock's date.
  const std::string jump = *c.jump != 0 ? "type \"" + std::string(c.jump) + "\"\nkey F8\n" : "";
  ScenarioResult result = scenario.run(
      "key F4\n" + jump + std::string(c.keys) + "\n" + row(6, 47, c.header) + kLeave, {}, c.clock);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Moves, DateMoves,
    testing::Values(MoveCase{"DayBack", "2026-12-22 09:00", "", "key S-Up", "2026 - 12 - 21 (MON)"},
                    MoveCase{"NotBeforeSunday", "2026-12-20 09:00", "", "key S-Up", "2026 - 12 - 20 (SUN)"},
                    MoveCase{"DayOnIntoJanuary", "2026-12-31 09:00", "", "key S-Down", "2027 -  1 -  1 (FRI)"},
                    MoveCase{"NotAfterSaturday", "2026-12-26 09:00", "", "key S-Down", "2026 - 12 - 26 (SAT)"},
                    MoveCase{"WeekBackToSaturday", "2026-12-22 09:00", "", "key S-PgUp", "2026 - 12 - 19 (SAT)"},
                    MoveCase{"WeekOnToSunday", "2026-12-22 09:00", "", "key S-PgDn", "2026 - 12 - 27 (SUN)"},
                    MoveCase{"ClickedThursday", "2026-12-22 09:00", "", "click 100 130", "2026 - 12 - 24 (THU)"},
                    MoveCase{"FirstWeekOf1901", "2026-12-22 09:00", "FIRST", "key S-PgUp S-Up", "1901 -  1 -  1 (TUE)"},
                    MoveCase{"ClickOnDecember1900", "2026-12-22 09:00", "FIRST", "click 100 240", "1901 -  1 -  1 (TUE)"},
                    MoveCase{"LastWeekOf2099", "2099-12-29 09:00", "", "key S-PgDn", "2099 - 12 - 29 (TUE)"},
                    MoveCase{"ClickOnFriday2100", "2099-12-29 09:00", "", "click 100 100", "2099 - 12 - 29 (TUE)"},
                    MoveCase{"ClickOnThursday2099", "2099-12-29 09:00", "", "click 100 130", "2099 - 12 - 31 (THU)"}),
    [](const testing::TestParamInfo<MoveCase> &param) { return std::string(param.param.name); });

TEST(ScheduleScenario, AMoveRedrawsTheDayListAndTheModeKeepsTheDateForItsNextVisit) {
  Scenario scenario;
  writeSettings(scenario, 1);
  writeSchedule(scenario, {{2026, 12, 21, 9, 0, kNone, kNone, kNone, kNone, 0, "MONDAY"}});
  // Today has no item, so the first row is blank until S-Up selects Monday. The visit to another
  // mode and back must find Monday still selected, although the clock says Tuesday.
  ScenarioResult result = scenario.run("key F4\n" + row(7, 36, "     ") + "key S-Up\n" + row(7, 36, " 9:00 MONDAY") +
                                       colour(10, 208, 4) + colour(10, 180, 0) + "key F9 F9 F1\nkey F4\n" +
                                       row(6, 47, "2026 - 12 - 21 (MON)") + kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  // Nothing was highlighted: the calendar file goes again.
  EXPECT_FALSE(scenario.exists("PQDTOOL.CAL"));
}

// --- typing an item -----------------------------------------------------------

TEST(ScheduleScenario, AnItemTypedWithItsTimesIsStoredInKeyOrderAndListed) {
  Scenario scenario;
  writeSettings(scenario, 1);
  writeSchedule(scenario, {{2026, 12, 22, 11, 0, kNone, kNone, kNone, kNone, 0, "LATER"}});
  // Starts in the text, where one Left reaches the start hour. After 9 the digit 5 cannot make an
  // hour of 95, so the field becomes 05; typing 09 then replaces it. F7 sets the mark that shows
  // as the arrow in front of the item. The long text scrolls in its line until F4 stores it, and
  // the list then shows the hour without its leading zero.
  ScenarioResult result = scenario.run(
      "key F4 F2\n"
      "expectpx 308 268 \"DATA INPUT  \"\n"
      "key Left\n"
      "type \"9\"\n" +
      row(7, 36, "9 ") +
      "type \"5\"\n" + row(7, 36, "05:") +
      "type \"09\"\n" + row(7, 36, "09:") +
      "key Right\n"
      "type \"30\"\n"
      "# a complete start minute goes on to the end hour, the range mark shows\n" +
      row(8, 38, "\u2193") +
      "type \"10\"\n"
      "key F5\n"
      "type \"15\"\n"
      "key Enter\n" +
      row(9, 36, "10:15") +
      "key F7\n"
      "type \"BOARD MEETING ABOUT THE NEW BUDGET\"\n" +
      row(8, 42, "W BUDGET") + "shot typed\n" + "key F4\n" + "shot stored\n" +
      row(7, 35, "\u25BA 9:30 BOARD MEETING") + row(9, 36, "10:15") + row(10, 36, "11:00 LATER") +
      // the bar from x(9:30) to x(10:15) in Tuesday's row
      colour(143, 188, 3) + colour(149, 188, 3) + colour(150, 188, 5) + kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::vector<std::string> keys = keysOf(scenario.readFile("PQDTOOL.SMK"));
  ASSERT_EQ(keys.size(), 2u);
  // The new text went into record 2, behind the existing one, but its key comes first because 9:30
  // is before 11:00. Key order and record order are separate.
  EXPECT_EQ(keys[0], keyValues({2026, 12, 22, 9, 30, 10, 15, kNone, kNone, 1, ""}) + std::string("\x02\x00", 2));
  EXPECT_EQ(recordText(scenario.readFile("PQDTOOL.SCH"), 2), "BOARD MEETING ABOUT THE NEW BUDGET");
}

TEST(ScheduleScenario, SetRefusesAnEmptyInputAndATextWithTheTermSeparator) {
  Scenario scenario;
  writeSettings(scenario, 1);
  // The literal is split because B is a hexadecimal digit: written together, it would be read as
  // part of the escape.
  writeSchedule(scenario, {{2026, 12, 22, 9, 0, kNone, kNone, kNone, kNone, 0, "A\x8D" "B"}});
  const std::string before = scenario.readFile("PQDTOOL.SMK");
  // The first F4 has nothing to store and leaves the input open. The second comes after F7 has
  // changed the mark of the loaded item, so a SET that went through would alter the key and show
  // in the comparison below.
  ScenarioResult result = scenario.run(
      "key F4 F2 F4\n"
      "expectpx 308 268 \"DATA INPUT  \"\n"
      "key F6\ntype \"4\"\nkey F7 F4\n" +
      row(7, 35, "\u25BA09:00") + kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(scenario.readFile("PQDTOOL.SMK"), before);
}

TEST(ScheduleScenario, DateTimeTakesATypedHourAsTheStartHour) {
  Scenario scenario;
  writeSettings(scenario, 1);
  // The 9 is typed as text, and F5 moves it into the start hour as 09, leaving the text empty. The
  // minute and the new text then follow as usual.
  ScenarioResult result = scenario.run("key F4 F2\ntype \"9\"\nkey F5\n" + row(7, 36, "09:") + row(7, 42, " ") +
                                       "type \"30\"\nkey Enter\ntype \"WALK\"\nkey F4\n" +
                                       row(7, 36, " 9:30 WALK") + kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::vector<std::string> keys = keysOf(scenario.readFile("PQDTOOL.SMK"));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].substr(0, 10), keyValues({2026, 12, 22, 9, 30, kNone, kNone, kNone, kNone, 0, ""}));
}

TEST(ScheduleScenario, AnItemPastMidnightSortsAsEndingAtTheEndOfItsDay) {
  Scenario scenario;
  writeSettings(scenario, 1);
  // NIGHT is stored first and D second, both from 22:00. D ends at 23:30 and is listed first,
  // because the end at 2:00 counts as the end of the day and not as an early hour. D needs two
  // Lefts, one over its single letter and one into the times; the empty text before it needed one.
  ScenarioResult result = scenario.run(
      "key F4 F2\n"
      "key Left\n"
      "type \"22\"\nkey Right\ntype \"00\"\ntype \"02\"\nkey Right\ntype \"00\"\nkey Enter\n"
      "type \"NIGHT\"\nkey F4\n"
      "type \"D\"\nkey Left Left\n"
      "type \"22\"\nkey Right\ntype \"00\"\ntype \"23\"\nkey Right\ntype \"30\"\nkey Enter\nkey F4\n" +
      row(7, 36, "22:00 D") + row(9, 36, "23:30") + row(10, 36, "22:00 NIGHT") + row(12, 36, " 2:00") +
      // 22:00 on the scale of the whole day, to the right end
      colour(243, 188, 3) + colour(263, 188, 3) + colour(242, 188, 5) + kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// --- alarms ---------------------------------------------------------------------

TEST(ScheduleScenario, TheAlarmStartsAtTheStartTimeAndIsEditedOnItsLine) {
  Scenario scenario;
  writeSettings(scenario, 1);
  // F8 switches the alarm on with the start time, here 09:00. F3 goes to the alarm line, where
  // 0845 replaces it, and Up returns. The start time must stay at 9:00, as the stored key
  // confirms.
  ScenarioResult result = scenario.run(
      "key F4 F2 Left\n"
      "type \"09\"\nkey Right\ntype \"00\"\nkey Enter\n"
      "type \"CALL\"\n"
      "key F8\n" +
      // (the text cursor under CALL reaches into the top of the alarm line's L)
      row(7, 36, "09:00\u237eCALL") + row(8, 47, "ARM 09:00") +
      "key F3\ntype \"0845\"\nkey Up\n" + row(8, 47, "ARM 08:45") + "key F4\n" + row(7, 36, " 9:00\u237eCALL") +
      kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::vector<std::string> keys = keysOf(scenario.readFile("PQDTOOL.SMK"));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].substr(0, 10), keyValues({2026, 12, 22, 9, 0, kNone, kNone, 8, 45, 0, ""}));
}

TEST(ScheduleScenario, AnAlarmTimeTakenOnTheDateIsRefusedAndAcceptedOnAnotherDate) {
  Scenario scenario;
  writeSettings(scenario, 1);
  writeSchedule(scenario, {{2026, 12, 22, 8, 45, kNone, kNone, 8, 45, 0, "FIRST"}});
  // Used twice, so that the refused input and the accepted one differ in nothing but the date.
  const std::string typeSecond =
      "type \"S\"\nkey Left Left\n"
      "type \"08\"\nkey Right\ntype \"45\"\nkey Enter\nkey F8 F4\n";
  // The existing item holds the alarm 8:45 on the 22nd, so F4 shows the message instead of
  // storing. The input is not lost, as Right brings it back with its alarm. On the 23rd the same
  // keys are stored.
  ScenarioResult result = scenario.run("key F4 F2\n" + typeSecond + row(7, 36, "THAT TIME ALREADY       ") +
                                       row(8, 36, "SET FOR SCHEDULE ALARM !") + "shot clash\n" +
                                       "# Right gives the input back with its alarm\n" + "key Right\n" +
                                       row(7, 36, "08:45\u237eS") + row(8, 45, "ALARM 08:45") +
                                       "# on another date the same alarm is taken\n" + "key F1 Esc S-Down F2\n" +
                                       typeSecond + row(7, 36, " 8:45\u237eS") + kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::vector<std::string> keys = keysOf(scenario.readFile("PQDTOOL.SMK"));
  // One key from the fixture and one from the 23rd; the refused SET must not have left a third.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].substr(0, 10), keyValues({2026, 12, 23, 8, 45, kNone, kNone, 8, 45, 0, ""}));
}

TEST(ScheduleScenario, ClearingTheStartHourSwitchesTheAlarmOff) {
  Scenario scenario;
  writeSettings(scenario, 1);
  // Three Lefts go from behind the X over the letter and the minute to the start hour. Deleting
  // the hour also clears the minute and the alarm. The sixth blank in front of the X is the column
  // where the alarm sign would stand.
  ScenarioResult result = scenario.run(
      "key F4 F2 Left\n"
      "type \"09\"\nkey Right\ntype \"00\"\nkey Enter\n"
      "type \"X\"\nkey F8\n" +
      row(8, 45, "ALARM 09:00") + "key Left Left Left\nkey Del\nkey Enter\n" + row(7, 36, "     \u0020X") +
      row(8, 45, "           ") + "key F4\n" + kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::vector<std::string> keys = keysOf(scenario.readFile("PQDTOOL.SMK"));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].substr(0, 10), keyValues({2026, 12, 22, kNone, kNone, kNone, kNone, kNone, kNone, 0, ""}));
}

// --- searches ---------------------------------------------------------------------

std::vector<Item> searchFixture() {
  // The clock says 22 December, which has no item itself. The word DENTIST is on one date before
  // it and on two after it, and PHONE CALL shares the 23rd with a hit, so a result must filter
  // within a date.
  return {
      {2026, 12, 21, 10, 0, kNone, kNone, kNone, kNone, 0, "DENTIST YESTERDAY"},
      {2026, 12, 23, 9, 0, 11, 0, kNone, kNone, 0, "DENTIST TOMORROW"},
      {2026, 12, 23, 10, 0, kNone, kNone, kNone, kNone, 0, "PHONE CALL"},
      {2026, 12, 28, 10, 0, 10, 30, kNone, kNone, 0, "DENTIST AGAIN"},
  };
}

TEST(ScheduleScenario, ATextSearchStartsAtTodayAndDownGoesOnToTheNextDate) {
  Scenario scenario;
  writeSettings(scenario, 1);
  writeSchedule(scenario, searchFixture());
  // The first hit is on the 23rd, the next date from today. PHONE CALL on the same day is left
  // out, so row 10 is blank. Two steps reach the hit's last line, the third goes on to the 28th,
  // and Up returns to that last line. F8 ends the search, and the full day is listed again.
  ScenarioResult result = scenario.run(
      "key F4\n"
      "type \"DENTIST\"\n"
      "key F8\n"
      "expectpx 66 35 \" SEARCH \"\n" + row(6, 47, "2026 - 12 - 23 (WED)") + row(7, 36, " 9:00 DENTIST TOMORROW") +
      row(10, 36, "     ") + "key Down Down\n" + row(7, 36, "11:00") + "key Down\n" +
      row(6, 47, "2026 - 12 - 28 (MON)") + row(7, 36, "10:00 DENTIST AGAIN") + "key Up\n" +
      row(6, 47, "2026 - 12 - 23 (WED)") + row(7, 36, "11:00") + row(8, 36, "     ") + "key F8\n" +
      "expectpx 66 35 \"        \"\n" + row(10, 36, "10:00 PHONE CALL") + kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(ScheduleScenario, PageKeysInTheResultGoToTheHitsOfTheNextAndThePreviousDate) {
  Scenario scenario;
  writeSettings(scenario, 1);
  writeSchedule(scenario, searchFixture());
  // Each date of the result forms its own page. PgDn stops at the last hit. PgUp from the 28th
  // first shows the end of the hit on the 23rd, then its start, and then goes on to the 21st,
  // although the search itself began at today.
  ScenarioResult result = scenario.run(
      "key F4\ntype \"DENTIST\"\nkey F8\n"
      "# the last row is blank: PgDn begins the next hit's date\n"
      "key PgDn\n" +
      row(6, 47, "2026 - 12 - 28 (MON)") + row(7, 36, "10:00 DENTIST AGAIN") + "key PgDn\n" +
      row(7, 36, "10:00 DENTIST AGAIN") + "key PgUp\n" + row(6, 47, "2026 - 12 - 23 (WED)") + row(7, 36, "11:00") +
      "key PgUp\n" + row(7, 36, " 9:00 DENTIST TOMORROW") + "key PgUp\n" + row(6, 47, "2026 - 12 - 21 (MON)") +
      row(7, 36, "10:00 DENTIST YESTERDAY") + "key PgUp\n" + row(7, 36, "10:00 DENTIST YESTERDAY") + kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(ScheduleScenario, ATimeSearchMatchesEqualStartsOrMeetingSpans) {
  Scenario scenario;
  writeSettings(scenario, 1);
  writeSchedule(scenario, searchFixture());
  // Leaves the text empty, so the search goes by time alone.
  const std::string typeTen = "key Left\ntype \"10\"\nkey Right\ntype \"00\"\nkey Enter\n";
  // F8 finds the item that starts at exactly 10:00. F7 also takes the one from 9:00 to 11:00,
  // because 10:00 lies inside its span, and lists it first.
  ScenarioResult result = scenario.run(
      "key F4\n" + typeTen + "key F8\n" + row(7, 36, "10:00 PHONE CALL") + "key F8 F1\n" + typeTen + "key F7\n" +
      row(7, 36, " 9:00 DENTIST TOMORROW") + row(10, 36, "10:00 PHONE CALL") + kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(ScheduleScenario, ASearchWithoutHitSaysSoAndAnEmptyScheduleSaysThereIsNoRecord) {
  Scenario scenario;
  writeSettings(scenario, 1);
  // No schedule files have been written yet, so this run works on an empty schedule. Right closes
  // the message and gives the typed X back.
  ScenarioResult empty = scenario.run("key F4\ntype \"X\"\nkey F8\n" + row(7, 36, "DATA ITEM NOT FOUND NO RECORD !") +
                                      "key Right\n" + row(7, 42, "X") + kLeave);
  EXPECT_EQ(empty.exitCode, 0) << empty.output;
  // The same directory is used again, now with items, so the shorter message without NO RECORD is
  // expected.
  writeSchedule(scenario, searchFixture());
  ScenarioResult none = scenario.run("key F4\ntype \"ZZ\"\nkey F7\n" + row(7, 36, "DATA ITEM NOT FOUND !!") + kLeave);
  EXPECT_EQ(none.exitCode, 0) << none.output;
}

TEST(ScheduleScenario, ASearchFallsBackToTheItemsBeforeToday) {
  Scenario scenario;
  writeSettings(scenario, 1);
  writeSchedule(scenario, searchFixture());
  // The word is in no item from today on, so the hit on the 21st is found after the forward search
  // has failed.
  ScenarioResult result = scenario.run("key F4\ntype \"YESTERDAY\"\nkey F7\n" + row(6, 47, "2026 - 12 - 21 (MON)") +
                                       row(7, 36, "10:00 DENTIST YESTERDAY") + kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// --- the FUNCTION menu ---------------------------------------------------------------

TEST(ScheduleScenario, DataItemEditChangesTheItemInItsOwnRecord) {
  Scenario scenario;
  writeSettings(scenario, 1);
  writeSchedule(scenario, {{2026, 12, 22, 9, 0, kNone, kNone, 9, 0, 0, "OLD"},
                           {2026, 12, 22, 12, 0, kNone, kNone, kNone, kNone, 0, "NOON"}});
  // Choosing 4 loads the item into the input with its alarm. Five Lefts go over the three new
  // letters and the minute to the hour. 13 replaces the hour, and the minute 00 stays. The item
  // then belongs behind NOON, so the list must show it in its new place.
  ScenarioResult result = scenario.run(
      "key F4 F2 F6\n"
      "type \"4\"\n"
      "expectpx 308 268 \"DATA INPUT  \"\n" +
      row(7, 36, "09:00\u237eOLD") + row(8, 45, "ALARM 09:00") +
      "key Del Del Del\ntype \"NEW\"\nkey Left Left Left Left Left\n"
      "type \"13\"\nkey Enter\nkey F4\n" +
      row(7, 36, "13:00\u237eNEW") + "key Up\n" + row(7, 36, "12:00 NOON") + row(8, 36, "13:00\u237eNEW") + kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::vector<std::string> keys = keysOf(scenario.readFile("PQDTOOL.SMK"));
  ASSERT_EQ(keys.size(), 2u);
  // The key has moved to the second place but still names record 1, whose text was replaced. The
  // alarm stays at 9:00, as it does not follow the changed start.
  EXPECT_EQ(keys[1], keyValues({2026, 12, 22, 13, 0, kNone, kNone, 9, 0, 0, ""}) + std::string("\x01\x00", 2));
  EXPECT_EQ(recordText(scenario.readFile("PQDTOOL.SCH"), 1), "NEW");
}

TEST(ScheduleScenario, IndividualDeleteRemovesTheCurrentItemAndItsBar) {
  Scenario scenario;
  writeSettings(scenario, 1);
  writeSchedule(scenario, {{2026, 12, 22, 9, 0, kNone, kNone, kNone, kNone, 0, "FIRST"},
                           {2026, 12, 22, 12, 0, kNone, kNone, kNone, kNone, 0, "SECOND"}});
  // The 5 chooses the entry and the y confirms it. On the whole-day scale 9:00 is at 67 + 9 x 8 =
  // 139, which must be empty again, and 12:00 is at 163, where the second bar remains.
  ScenarioResult result = scenario.run("key F4 F2 F6\ntype \"5y\"\n" + row(7, 36, "12:00 SECOND") +
                                       colour(139, 188, 5) + colour(163, 188, 3) + kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::vector<std::string> keys = keysOf(scenario.readFile("PQDTOOL.SMK"));
  ASSERT_EQ(keys.size(), 1u);
  // SECOND was in record 2 before, so the delete also closes the gap in the data file.
  EXPECT_EQ(recordText(scenario.readFile("PQDTOOL.SCH"), 1), "SECOND");
}

}  // namespace

namespace {

// --- the date entry and the entries that take a date --------------------------

const std::string kTypeMarch15 = "type \"2027\"\nkey F5\ntype \"3\"\nkey F5\ntype \"15\"\nkey F5\n";

TEST(ScheduleScenario, DateTimeWithNothingTypedSelectsTheDateEntered) {
  Scenario scenario;
  writeSettings(scenario, 1);
  // 15 March 2027 is a Monday, so the week shown starts with Sunday the 14th and the selection bar
  // is in the second day's row. The second entry has a whole date typed but ends with Esc, and the
  // first date must still be selected.
  ScenarioResult result = scenario.run("key F4 F5\n" + row(7, 35, " YEAR") + kTypeMarch15 +
                                       row(6, 47, "2027 -  3 - 15 (MON)") + row(4, 7, "[ 2027 - 3 ]") +
                                       row(7, 1, "SUN 14") + colour(10, 208, 4) +
                                       // Esc in a later entry keeps the date
                                       "key F5\ntype \"2028\"\nkey F5\ntype \"2\"\nkey F5\nkey F5\nkey F5\n" +
                                       "key Esc\n" + row(6, 47, "2027 -  3 - 15 (MON)") +
                                       // Shift+F1 asks for a date too, in the IN state as well
                                       "key F2 S-F1\n" + row(7, 35, " YEAR") + "key Esc\n" + kLeave);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(ScheduleScenario, AModeChosenInTheDateEntryLeavesTheScheduleWithItsSave) {
  Scenario scenario;
  writeSettings(scenario, 1);
  // The mode keys work while the date entry is open. The Telephone title shows that the other mode
  // has started, and one Esc is enough to leave from there.
  ScenarioResult result = scenario.run("key F4 F5\nkey F9 F9 F1\nexpectpx 32 296 \"TELEPHONE\"\nkey Esc\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // Closed as the mode's end closes it: an empty schedule leaves no files.
  EXPECT_FALSE(scenario.exists("PQDTOOL.SCH"));
  EXPECT_FALSE(scenario.exists("PQDTOOL.SMK"));
}

TEST(ScheduleScenario, CopyStoresANewItemOnTheDateAndDateChangeMovesTheItem) {
  Scenario scenario;
  writeSettings(scenario, 1);
  writeSchedule(scenario, {{2026, 12, 22, 9, 0, kNone, kNone, 9, 0, 1, "DENTIST"}});
  // Choosing 6 asks for a date and then shows the item as input on that date, with its mark and
  // its alarm. Nothing is stored until F4.
  ScenarioResult copy = scenario.run("key F4 F2 F6\ntype \"6\"\n" + kTypeMarch15 + row(6, 47, "2027 -  3 - 15 (MON)") +
                                     row(7, 35, "\u25BA09:00\u237eDENTIST") + "key F4\n" +
                                     row(7, 35, "\u25BA 9:00\u237eDENTIST") + kLeave);
  ASSERT_EQ(copy.exitCode, 0) << copy.output;
  std::vector<std::string> keys = keysOf(scenario.readFile("PQDTOOL.SMK"));
  ASSERT_EQ(keys.size(), 2u);
  // The copy has a record of its own, while time, alarm and mark are those of the original. The
  // next run starts from these files.
  EXPECT_EQ(keys[1], keyValues({2027, 3, 15, 9, 0, kNone, kNone, 9, 0, 1, ""}) + std::string("\x02\x00", 2));
  EXPECT_EQ(recordText(scenario.readFile("PQDTOOL.SCH"), 2), "DENTIST");

  // DATE CHANGE of the copy to 1 January 2028: its own record, one key fewer on its old date.
  ScenarioResult move = scenario.run(
      "key F4\nkey F5\n" + kTypeMarch15 + "key F2 F6\ntype \"8\"\n" +
      "type \"2028\"\nkey F5\ntype \"1\"\nkey F5\ntype \"1\"\nkey F5\nkey F4\n" + row(6, 47, "2028 -  1 -  1 (SAT)") +
      row(7, 36, " 9:00") + kLeave);
  ASSERT_EQ(move.exitCode, 0) << move.output;
  keys = keysOf(scenario.readFile("PQDTOOL.SMK"));
  // Still two keys: a date change replaces the key of the item, where a copy adds one.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1], keyValues({2028, 1, 1, 9, 0, kNone, kNone, 9, 0, 1, ""}) + std::string("\x02\x00", 2));
}

TEST(ScheduleScenario, ACopyOntoADateWhoseAlarmTimeIsTakenIsRefused) {
  Scenario scenario;
  writeSettings(scenario, 1);
  // The start times differ and the alarms are equal, so the refusal can come from the alarm alone.
  writeSchedule(scenario, {{2026, 12, 22, 9, 0, kNone, kNone, 9, 0, 0, "HERE"},
                           {2027, 3, 15, 7, 0, kNone, kNone, 9, 0, 0, "THERE"}});
  const std::string before = scenario.readFile("PQDTOOL.SMK");
  ScenarioResult result = scenario.run("key F4 F2 F6\ntype \"6\"\n" + kTypeMarch15 + "key F4\n" +
                                       row(7, 36, "THAT TIME ALREADY       ") + "key F1\n" + kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(scenario.readFile("PQDTOOL.SMK"), before);
}

TEST(ScheduleScenario, FileChangeTakesTheSchedulesFilesOfTheNewName) {
  Scenario scenario;
  writeSettings(scenario, 1);
  writeSchedule(scenario, {{2026, 12, 22, 9, 0, kNone, kNone, kNone, kNone, 0, "OLD SET"}});
  // Seven backspaces remove the seven letters of PQDTOOL before the new name is typed. The list is
  // empty after that, because MINE has no files yet. The 0 is chosen without F2 here; after F2 the
  // same number is the unmarked delete.
  ScenarioResult result = scenario.run("key F4 F6\ntype \"0\"\n"
                                       "key BS BS BS BS BS BS BS\ntype \"MINE\"\nkey Enter\n" + row(7, 36, "     ") +
                                       "key F2\ntype \"NEW SET\"\nkey F4\n" + row(7, 42, "NEW SET") + kLeave);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(recordText(scenario.readFile("MINE.SCH"), 1), "NEW SET");
  // The old set keeps its single key, so the new item went to the new name and nowhere else.
  EXPECT_EQ(keysOf(scenario.readFile("PQDTOOL.SMK")).size(), 1u);
}

// A save that fails keeps the mode open once; then Esc ends the program
// without trying again (as in the card modes: a disk that keeps failing must
// not hold the user in the mode), and another mode is tried once more and
// runs all the same.
TEST(ScheduleScenario, AFailedSaveKeepsTheModeOpenOnceThenLeavingGoesOn) {
  struct Case {
    const char *name;
    const char *faults;
    const char *box;
    // Typed after the first box has been closed. It replaces kLeave, as the cases leave in
    // different ways.
    std::string after;
  };
  const Case cases[] = {
      {"Esc, the mark file full", "PQDTOOL.SMK:write:1:full:persist", "DISK FULL !!", "key Esc\n"},
      {"Esc, the data file's drive not ready", "PQDTOOL.SCH:write:1:notready:persist", "WRITE ERROR !!",
       "key Esc\n"},
      {"another mode", "PQDTOOL.SMK:write:1:full:persist", "DISK FULL !!",
       "key F9 F9 F1\n" + row(6, 36, "DISK FULL !!") + "key Esc\nexpectpx 32 296 \"TELEPHONE\"\nkey Esc Esc\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    writeSettings(scenario, 1);
    writeSchedule(scenario, {{2026, 12, 22, 9, 0, kNone, kNone, kNone, kNone, 0, "KEPT"}});
    // The first Esc tries to save and shows the box, the second closes it, and the item must still
    // be on the screen. In the last case the box comes once more before the other mode opens. The
    // program ends with 0 although the save failed.
    ScenarioResult result = scenario.run("key F4\nkey Esc\n" + row(6, 36, c.box) + "key Esc\n" +
                                             "expectpx 24 296 \"SCHEDULE\"\n" + row(7, 36, " 9:00 KEPT") + c.after,
                                         {"--faults", c.faults});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(recordText(scenario.readFile("PQDTOOL.SCH"), 1), "KEPT");
  }
}

// The box of a failed SET covers the day header's row; after Esc the header
// is there again above the input that stays.
TEST(ScheduleScenario, AFailedSetShowsTheDayHeaderAgain) {
  Scenario scenario;
  writeSettings(scenario, 1);
  // The fault number 2 lets the first write to the data file through, so the box comes at the SET
  // and not earlier. The box is on row 6, the row of the date, which has to be drawn again when it
  // closes.
  ScenarioResult result =
      scenario.run("key F4\n" + row(6, 47, "2026 - 12 - 22 (TUE)") + "key F2\ntype \"NEW\"\nkey F4\n" +
                       row(6, 36, "DISK FULL !!") + "key Esc\n" + row(6, 47, "2026 - 12 - 22 (TUE)") +
                       row(7, 42, "NEW") + kLeave,
                   {"--faults", "PQDTOOL.SCH:write:2:full"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(ScheduleScenario, UnmarkedDeleteUpToADateKeepsTheMarkedAndTheLaterItems) {
  Scenario scenario;
  writeSettings(scenario, 1);
  // One item for each rule: unmarked before the end date, marked on the end date itself, and
  // unmarked one day after it.
  writeSchedule(scenario, {{1999, 5, 1, 9, 0, kNone, kNone, kNone, kNone, 0, "OLD UNMARKED"},
                           {1999, 12, 31, kNone, kNone, kNone, kNone, kNone, kNone, 1, "OLD MARKED"},
                           {2000, 1, 1, kNone, kNone, kNone, kNone, kNone, kNone, 0, "NEW YEAR"}});
  const std::string endDate = "type \"1999\"\nkey F5\ntype \"12\"\nkey F5\ntype \"31\"\nkey F5\n";
  // The range begins at 1901-1-1, and only its end is typed. The weekday appears once the date is
  // complete. Answering n goes back to the input and must leave all three keys.
  ScenarioResult cancelled = scenario.run("key F4 F2 F6\ntype \"0\"\n" +
                                          std::string("expectpx 292 268 \"UNMARKED DATA ITEM DELETE\"\n") +
                                          row(7, 36, "1901 - 1  - 1  (TUE)") + endDate + row(9, 51, "(FRI)") +
                                          row(8, 56, "YES(Y)/NO(N)") + "type \"n\"\n" +
                                          "expectpx 308 268 \"DATA INPUT  \"\n" + kLeave);
  ASSERT_EQ(cancelled.exitCode, 0) << cancelled.output;
  EXPECT_EQ(keysOf(scenario.readFile("PQDTOOL.SMK")).size(), 3u);

  ScenarioResult done = scenario.run("key F4 F2 F6\ntype \"0\"\n" + endDate + "type \"y\"\n" + kLeave);
  ASSERT_EQ(done.exitCode, 0) << done.output;
  const std::vector<std::string> keys = keysOf(scenario.readFile("PQDTOOL.SMK"));
  ASSERT_EQ(keys.size(), 2u);
  // The date bytes are 99, 12, 31: the marked item is kept although its date is inside the range.
  EXPECT_EQ(keys[0].substr(0, 3), std::string("\x63\x0C\x1F", 3));
  // The date bytes are 100, 1, 1: the item of the day after the end date is outside the range and
  // stays.
  EXPECT_EQ(keys[1].substr(0, 3), std::string("\x64\x01\x01", 3));
}

}  // namespace
