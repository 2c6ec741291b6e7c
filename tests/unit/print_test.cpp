// The prints: the bytes each kind of print sends, compared with the text the
// layout asks for, built here line by line; the character conversion, a
// UTF-8 print, and a printer that is not ready.
#include <unistd.h>

#include <fstream>

#include <string>
#include <vector>

#include "cardmodes/business_card.h"
#include "cardmodes/telephone.h"
#include "store/file_names.h"
#include "output/print.h"
#include "platform/clock.h"
#include "platform/printer.h"
#include "schedule/calendar_file.h"
#include "schedule/schedule_items.h"
#include "store_fixture.h"

using namespace storetest;

namespace {

int cancelAfter = -1;  // cancel once this many more checks have passed
int checks = 0;
void (*onCheck)(int check) = nullptr;
bool cancelCheck() {
  ++checks;
  if (onCheck != nullptr) {
    onCheck(checks);
  }
  return cancelAfter >= 0 && cancelAfter-- == 0;
}

std::string line(int indent, const std::string &text) { return std::string(indent, ' ') + text + "\r\n"; }
// A title column: the title padded to 15, then "  :  ".
std::string title(const std::string &text) { return text + std::string(15 - text.size(), ' ') + "  :  "; }
std::string blank(int count = 1) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "\r\n";
  return out;
}

class PrintTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    resetPrint();
    resetPrinter();
    printHooks.cancelRequested = cancelCheck;
    cancelAfter = -1;
    checks = 0;
    onCheck = nullptr;
    printerSetTarget((root / "PRINTED").c_str());
    printerSetCharset(kPrinterCharsetRaw);
    resetDataSetNames();
    loadTelephoneLabels();
    loadBusinessCardLabels();
  }
  void TearDown() override {
    resetPrinter();
    StoreTest::TearDown();
  }
  std::string printed() {
    Bytes bytes = get("PRINTED");
    std::remove((root / "PRINTED").c_str());
    return std::string(bytes.begin(), bytes.end());
  }
  void openTelephone() { ASSERT_GE(open(kStoreCards, "PQDTOOL.TEL", "PQDTOOL.TMK"), 0); }
};

TEST_F(PrintTest, CharacterConversion) {
  struct Case {
    uint8_t byte, printed;
  } cases[] = {{'A', 'A'}, {0x7F, 0x7F}, {0x1F, ' '}, {0x8E, ' '}, {0x8F, ' '}, {0x9F, ' '}, {0xA0, 'A'},
               {0xA1, 0x90}, {0xB1, 0x82}, {0xC0, 0x8E}, {0xC8, ' '}, {0xCD, 0xE1}, {0xDF, 0xEA}, {0xE0, '"'},
               {0xE5, 0xA6}, {0xF1, 0x9F}, {0xF2, 0xB3}, {0xF7, ' '}, {0xFF, ' '}};
  for (const Case &c : cases) {
    EXPECT_EQ(printCharacter(c.byte), c.printed) << int(c.byte);
  }
}

TEST_F(PrintTest, TelephoneItemsWithoutTitlesUnderLetterHeadings) {
  openTelephone();
  append("ADAMS|555-0101", 1);
  append("ALLEN|9");
  append("BAKER|1|MAIN ST");
  ASSERT_EQ(printCardItems(kModeTelephone, nullptr, 0, 0), 0);
  EXPECT_EQ(printed(), blank(2) + line(10, "----------  A  ----------") + blank() + line(10, ">ADAMS ") +
                           line(10, " 555-0101") + blank(4) + line(10, " ALLEN ") + line(10, " 9") + blank(4) +
                           line(10, "----------  B  ----------") + blank() + line(10, " BAKER ") + line(10, " 1 ") +
                           line(10, " MAIN ST") + blank(4));
}

TEST_F(PrintTest, TelephoneItemsWithTitles) {
  openTelephone();
  std::snprintf(telephoneLabels[3], kLabelSize, "%s", "BIRTHDAY");
  const std::string longName(40, 'N');
  append(longName + "||ROAD 1|5 MAY", 1);
  const int picked[] = {0};
  ASSERT_EQ(printCardItems(kModeTelephone, picked, 1, 1), 0);
  // A name over two display lines shows its title once; the empty NUMBER
  // prints nothing, and ADDRESS gets its own title.
  EXPECT_EQ(printed(), blank(2) + line(19, "----------  N  ----------") + blank() +
                           line(10, title("NAME") + ">" + std::string(32, 'N')) +
                           line(10, title("") + " " + std::string(8, 'N') + " ") +
                           line(10, title("ADDRESS") + " ROAD 1 ") + line(10, title("BIRTHDAY") + " 5 MAY") +
                           blank(4));
}

TEST_F(PrintTest, BusinessCardTitlesAndMemosWithoutBlankLines) {
  ASSERT_GE(open(kStoreBusinessCards, "PQDTOOL.BSI", "PQDTOOL.BMK"), 0);
  append("ACME|SMITH|555");
  ASSERT_EQ(printCardItems(kModeBusinessCard, nullptr, 0, 1), 0);
  EXPECT_EQ(printed(), blank(2) + line(19, "----------  A  ----------") + blank() +
                           line(10, title("EMPLOYER") + " ACME ") + line(10, title("NAME") + " SMITH ") +
                           line(10, title("TEL NUMBER") + " 555") + blank(4));
  closeStore();
  ASSERT_GE(open(kStoreCards, "PQDTOOL.MEM", "PQDTOOL.MMK"), 0);
  append("A NOTE~LINE 2", 1);
  append("B NOTE");
  ASSERT_EQ(printCardItems(kModeMemo, nullptr, 0, 0), 0);
  EXPECT_EQ(printed(), blank(2) + line(10, ">A NOTE ") + line(10, " LINE 2") + line(10, " B NOTE"));
}

TEST_F(PrintTest, AccentedItemsPrintAsUtf8InAFile) {
  openTelephone();
  append("CAF\xB1|\xC0\xCD");  // e acute; A diaeresis and sharp s
  printerSetCharset(kPrinterCharsetDefault);
  ASSERT_EQ(printCardItems(kModeTelephone, nullptr, 0, 0), 0);
  EXPECT_EQ(printed(), blank(2) + line(10, "----------  C  ----------") + blank() + line(10, " CAF\xC3\xA9 ") +
                           line(10, " \xC3\x84\xC3\x9F") + blank(4));
}

TEST_F(PrintTest, EscAfterALineEndsTheJobAndKeepsWhatWasPrinted) {
  openTelephone();
  append("ADAMS|1");
  append("BAKER|2");
  cancelAfter = 1;  // after the second line of items
  EXPECT_EQ(printCardItems(kModeTelephone, nullptr, 0, 0), -1);
  EXPECT_EQ(printed(), blank(2) + line(10, "----------  A  ----------") + blank() + line(10, " ADAMS ") +
                           line(10, " 1"));
}

TEST_F(PrintTest, APrinterNotReadyWaitsAndEscCancelsWithoutOutput) {
  openTelephone();
  append("ADAMS|1");
  const std::string missing = (root / "offline").string();
  printerSetTarget((missing + "/PRINTED").c_str());
  cancelAfter = 5;
  EXPECT_EQ(printCardItems(kModeTelephone, nullptr, 0, 0), -1);
  EXPECT_EQ(checks, 6);  // it waited, asking each time
  EXPECT_FALSE(std::filesystem::exists(missing));
  // Switched on while the job waits: the job goes on.
  static std::string directory;
  directory = missing;
  onCheck = [](int check) {
    if (check == 3) std::filesystem::create_directory(directory);
  };
  cancelAfter = -1;
  checks = 0;
  EXPECT_EQ(printCardItems(kModeTelephone, nullptr, 0, 0), 0);
  Bytes bytes = get("offline/PRINTED");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            blank(2) + line(10, "----------  A  ----------") + blank() + line(10, " ADAMS ") + line(10, " 1") +
                blank(4));
}

TEST_F(PrintTest, APrinterThatKeepsRefusingBytesCanBeCancelled) {
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full";
  }
  openTelephone();
  append("ADAMS|1");
  // A device that opens but takes no byte: every failed try asks for Esc.
  printerSetTarget("/dev/full");
  cancelAfter = 3;
  EXPECT_EQ(printCardItems(kModeTelephone, nullptr, 0, 0), -1);
  EXPECT_EQ(cancelAfter, -1);
}

int failureReports = 0;
void countFailure() { ++failureReports; }

// A failed job is told to the user through the hook; one that Esc ended is
// not, even when its command fails as well.
TEST_F(PrintTest, AFailedJobIsReportedAndAnEscCancelledOneIsNot) {
  openTelephone();
  append("ADAMS|1");
  printHooks.jobFailed = countFailure;
  const std::string flag = (root / "closed").string();
  struct Case {
    const char *name;
    std::string target;
    bool inputClosedFirst;  // the command closes its input before the job writes
    // Esc after this many checks; a job that waited on a target gone for
    // good would end by Esc, silently, instead of hanging the test.
    int cancelAfter;
    int result, reports;
  } cases[] = {
      {"printed", "|cat > /dev/null", false, -1, 0, 0},
      {"command exits 1 after reading", "|cat > /dev/null; exit 1", false, -1, -1, 1},
      {"command cannot be found", "|no-such-command-pqd", false, -1, -1, 1},
      {"command closes its input", "|exec 0<&-; touch '" + flag + "'", true, 20, -1, 1},
      {"Esc, then the command fails", "|cat > /dev/null; exit 1", false, 0, -1, 0},
      {"Esc while not ready", (root / "offline" / "PRN").string(), false, 2, -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    failureReports = 0;
    checks = 0;
    cancelAfter = c.cancelAfter;
    std::filesystem::remove(flag);
    printerSetTarget(c.target.c_str());
    if (c.inputClosedFirst) {
      ASSERT_EQ(biosPrinterStatus(), kPrinterNotBusy | kPrinterSelected);
      for (int i = 0; i < 500 && !std::filesystem::exists(flag); ++i) {
        usleep(10000);
      }
      ASSERT_TRUE(std::filesystem::exists(flag));
    }
    EXPECT_EQ(printCardItems(kModeTelephone, nullptr, 0, 0), c.result);
    EXPECT_EQ(failureReports, c.reports);
    EXPECT_FALSE(printerJobOpen());
  }
}

// Whether a process has ended (a zombie has, it only waits to be reaped).
bool processEnded(const std::string &pidFile) {
  std::ifstream in(pidFile);
  int pid = 0;
  if (!(in >> pid) || pid <= 0) {
    return false;
  }
  for (int i = 0; i < 200; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) {
      return true;
    }
    const size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z') {
      return true;
    }
    usleep(10000);
  }
  return false;
}

// A printer command that does not end once its input is closed (a printer
// switched off behind nc, an ssh asking for a password): Esc ends it, and
// so does the limit, which says PRINT ERROR.  Neither waits for the command.
TEST_F(PrintTest, APrinterCommandThatRunsOnIsEndedByEscOrByTheLimit) {
  openTelephone();
  append("ADAMS|1");
  printHooks.jobFailed = countFailure;
  // The checks the job itself makes; the next one comes while the command's
  // end is awaited.
  ASSERT_EQ(printCardItems(kModeTelephone, nullptr, 0, 0), 0);
  const int jobChecks = checks;
  ASSERT_GT(jobChecks, 0);
  static int endChecks;
  static bool escape;
  static int jobChecksSeen;
  jobChecksSeen = jobChecks;
  onCheck = [](int check) {
    if (check > jobChecksSeen) {
      ++endChecks;
      if (escape) {
        cancelAfter = 0;
      } else {
        clockAdvanceTicks(300);  // the limit is a minute of the program's clock
      }
    }
  };
  clockUseVirtual(1993, 4, 5, 8, 0);
  const std::string pids = (root / "pids").string();
  struct Case {
    const char *name;
    bool escape;
    int reports;
  } cases[] = {{"Esc", true, 0}, {"the limit", false, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    escape = c.escape;
    endChecks = 0;
    checks = 0;
    cancelAfter = -1;
    failureReports = 0;
    std::filesystem::remove(pids);
    printerSetTarget(("|sleep 30 & echo $! > '" + pids + "'; cat > /dev/null; wait").c_str());
    EXPECT_EQ(printCardItems(kModeTelephone, nullptr, 0, 0), -1);
    EXPECT_GT(endChecks, 0);
    EXPECT_EQ(failureReports, c.reports);
    EXPECT_FALSE(printerJobOpen());
    // What the shell started for the command is ended with it.
    EXPECT_TRUE(processEnded(pids));
  }
  clockUseReal();
}

class SchedulePrintTest : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    resetDataSetNames();
    ASSERT_EQ(openScheduleStore(), 0);
  }
  void add(Date date, int sh, int sm, int eh, int em, int ah, int am, int mark, const std::string &text) {
    ItemBuffer item = buffer(text);
    LineLengths lines;
    ScheduleItem values;
    values.date = date;
    values.times = ScheduleTimes{static_cast<int16_t>(sh), static_cast<int16_t>(sm), static_cast<int16_t>(eh),
                                 static_cast<int16_t>(em)};
    values.alarmHour = static_cast<int16_t>(ah);
    values.alarmMinute = static_cast<int16_t>(am);
    values.alarmSwitch = ah >= 0;
    values.mark = static_cast<int16_t>(mark);
    ASSERT_EQ(insertScheduleItem(&item, &lines, values), 0);
  }
};

TEST_F(SchedulePrintTest, OneItemAndADateRange) {
  add(Date{1993, 4, 5}, 9, 0, 10, 30, 8, 45, 1, "MEETING~ROOM 5");
  add(Date{1993, 4, 5}, -1, -1, -1, -1, -1, -1, 0, "CALL BOB AND ASK ABOUT THE OFFER");
  add(Date{1993, 4, 7}, 14, 0, -1, -1, 13, 50, 0, "X");
  add(Date{1993, 4, 9}, 7, 5, -1, -1, -1, -1, 0, "");
  // Items without a time stand first on their date.
  ASSERT_EQ(printScheduleItem(1), 0);
  const std::string meeting = ">09:00-10:30 MEETING ";
  const std::string alarm = line(0, std::string(18, ' ') + "ALARM 08:45 ROOM 5");
  EXPECT_EQ(printed(), blank(2) + line(0, "1993-04-05 (MON) " + meeting) + alarm + blank());
  // The range is cut to the stored dates; the date heads only the first item of its date.
  ASSERT_EQ(printScheduleRange(Date{1993, 1, 1}, Date{1993, 4, 8}), 0);
  EXPECT_EQ(printed(), blank(2) + line(0, "1993-04-05 (MON)" + std::string(14, ' ') + "CALL BOB AND ASK ABOUT THE") +
                           line(0, std::string(30, ' ') + " OFFER") + blank() +
                           line(0, std::string(17, ' ') + meeting) + alarm + blank() +
                           line(0, "1993-04-07 (WED)  14:00       X") +
                           line(0, std::string(18, ' ') + "ALARM 13:50 ") + blank());
  // A start after the end prints nothing.
  EXPECT_EQ(printScheduleRange(Date{1993, 4, 8}, Date{1993, 4, 6}), -1);
  EXPECT_FALSE(exists("PRINTED"));
  ASSERT_EQ(printScheduleRange(Date{1993, 4, 9}, Date{2000, 1, 1}), 0);
  EXPECT_EQ(printed(), blank(2) + line(0, "1993-04-09 (FRI)  07:05       ") + blank());
}

class CalendarPrintTest : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    resetCalendarFile();
    ASSERT_EQ(openCalendarFile(), 0);
  }
};

// April 1993 begins on a Thursday.
// A day's cell is four characters: the number right-aligned in the middle two.
const std::vector<std::string> kApril1993 = {
    " SUN MON TUE WED THU FRI SAT", std::string(16, ' ') + "  1   2   3 ", "  4 [ 5]  6   7   8   9  10 ",
    " 11  12  13  14  15  16  17 ", " 18  19  20  21  22  23  24 ", " 25  26  27  28  29  30" + std::string(5, ' '),
    std::string(28, ' ')};

TEST_F(CalendarPrintTest, OneMonth) {
  ASSERT_EQ(highlightDay(1993, 4, 5), 0);
  ASSERT_EQ(printMonth(1993, 4), 0);
  std::string expected = blank() + line(2, "1993") + line(13, "***  APRIL  ***  ") + blank();
  for (const std::string &grid : kApril1993) expected += line(7, grid);
  EXPECT_EQ(printed(), expected + blank() + blank(4));
}

TEST_F(CalendarPrintTest, ARangeOfThreeMonthsIsOnePairAndOneAlone) {
  ASSERT_EQ(highlightDay(1993, 4, 5), 0);
  ASSERT_EQ(printMonthRange(1993, 3, 1993, 5), 0);
  const std::string text = printed();
  // One pair of titles, then May alone.
  EXPECT_NE(text.find(line(13, "***  MARCH  ***  " + std::string(22, ' ') + "***  APRIL  ***  ")), std::string::npos);
  EXPECT_NE(text.find(line(13, "***   MAY   ***  ")), std::string::npos);
  // The grids side by side: March 1993 begins on a Monday.
  EXPECT_NE(text.find(line(7, "      1   2   3   4   5   6 " + std::string(10, ' ') + kApril1993[1])),
            std::string::npos);
  EXPECT_NE(text.find(line(7, " 28  29  30  31 " + std::string(12, ' ') + std::string(10, ' ') + kApril1993[5])),
            std::string::npos);
  EXPECT_EQ(text.substr(0, 2 + 8), blank() + line(2, "1993"));
  EXPECT_EQ(text.find("1993", 10), std::string::npos);  // one year heading
  EXPECT_EQ(text.substr(text.size() - 10), blank(5));  // the single month's blank line and four more
  EXPECT_EQ(printMonthRange(1993, 5, 1993, 5), -1);
}

TEST_F(CalendarPrintTest, DecemberIntoJanuaryHeadsThePairWithBothYears) {
  ASSERT_EQ(printMonthRange(1993, 12, 1994, 1), 0);
  const std::string text = printed();
  EXPECT_EQ(text.substr(0, 2 + 47), blank() + line(2, "1993" + std::string(35, ' ') + "1994"));
  ASSERT_EQ(printMonthRange(1993, 11, 1994, 2), 0);
  const std::string second = printed();
  // The second pair starts a new year with its left month.
  EXPECT_NE(second.find(line(2, "1994") + std::string(13, ' ') + "*** JANUARY ***  "), std::string::npos);
}

}  // namespace

namespace {

void pushKeys(const std::string &keys) {
  for (char c : keys) {
    keyboardPush(BiosKeystroke{static_cast<uint8_t>(c), 0, 0});
  }
}

int pickSecond(const char *prompt, int glyph, int *positions, int *count, int limit) {
  EXPECT_STREQ(prompt, "   PRINT   ENTER(YES)/ESC(NO)");
  EXPECT_EQ(glyph, 18);
  EXPECT_GE(limit, 1);
  positions[0] = 1;
  *count = 1;
  return 1;
}

TEST_F(PrintTest, ThePrintMenuLeadsToTheChosenPrint) {
  openTelephone();
  append("ADAMS|1");
  append("BAKER|2");
  PrintPickers pickers;
  pickers.selectItems = pickSecond;
  // SELECTED DATA ITEMS, DO NOT INCLUDE TITLES.
  pushKeys("12");
  ASSERT_EQ(printMenu(kModeTelephone, pickers), 0);
  EXPECT_EQ(printed(), blank(2) + line(10, "----------  B  ----------") + blank() + line(10, " BAKER ") +
                           line(10, " 2") + blank(4));
  // MODE DATA ITEMS with titles, confirmed with Enter.
  pushKeys("21\r");
  ASSERT_EQ(printMenu(kModeTelephone, pickers), 0);
  EXPECT_EQ(printed().substr(0, 4 + 19 + 25 + 2), blank(2) + line(19, "----------  A  ----------"));
  // Esc at the confirmation prints nothing.
  pushKeys("21\x1B");
  EXPECT_EQ(printMenu(kModeTelephone, pickers), -1);
  EXPECT_FALSE(exists("PRINTED"));
}

}  // namespace
