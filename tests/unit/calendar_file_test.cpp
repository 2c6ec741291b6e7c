// The calendar file: the bytes of month records, files of every length,
// damaged and full files, the crash-safe write and the clear of a range.
// Expected bytes are written here from the file layout.
#include "schedule/calendar_file.h"

#include "tests/unit/store_fixture.h"

namespace {

using namespace storetest;

Bytes monthRecordBytes(int year, int month, std::initializer_list<int> days) {
  Bytes r = {static_cast<uint8_t>(year - 1900), static_cast<uint8_t>(month), 0, 0, 0, 0};
  for (int d : days) {
    r[2 + (d - 1) / 8] |= static_cast<uint8_t>(0x80 >> ((d - 1) % 8));
  }
  return r;
}

const Bytes kTrailer(6, 0);

class CalendarFileTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    resetCalendarFile();
    calendarReporting.diskError = reportDiskError;
    calendarReporting.showMessage = showErrorBox;
  }
  void TearDown() override {
    closeCalendarFile();
    calendarReporting = CalendarReporting{};
    StoreTest::TearDown();
  }

  // Days of a month as a 32-byte flag array.
  static std::vector<uint8_t> flags(std::initializer_list<int> days) {
    std::vector<uint8_t> f(kMonthDays, 0);
    for (int d : days) {
      f[d - 1] = 1;
    }
    return f;
  }
};

struct HighlightCase {
  const char *name;
  int year, month;
  std::vector<int> days;  // of the first month; the second has none
  Bytes first;            // its record as stored
};
void PrintTo(const HighlightCase &c, std::ostream *out) { *out << c.name; }

class HighlightBytesTest : public CalendarFileTest, public ::testing::WithParamInterface<HighlightCase> {};

TEST_P(HighlightBytesTest, PairSavedGivesTheRecordBytes) {
  const HighlightCase &c = GetParam();
  ASSERT_EQ(openCalendarFile(), 0);
  std::vector<uint8_t> first(kMonthDays, 0);
  std::vector<uint8_t> second(kMonthDays, 0);
  for (int d : c.days) {
    first[d - 1] = 1;
  }
  ASSERT_EQ(saveMonthPair(c.year, c.month, first.data(), second.data()), 0);
  ASSERT_EQ(writeCalendarFile(), 0);
  int nextYear = c.month == 12 ? c.year + 1 : c.year;
  int nextMonth = c.month == 12 ? 1 : c.month + 1;
  Bytes expected = c.first;
  Bytes after = nextYear <= 2099 ? monthRecordBytes(nextYear, nextMonth, {}) : Bytes{};
  expected.insert(expected.end(), after.begin(), after.end());
  expected.insert(expected.end(), kTrailer.begin(), kTrailer.end());
  EXPECT_EQ(get("PQDTOOL.CAL"), expected);

  // And back: the same days, no others.
  ASSERT_EQ(openCalendarFile(), 0);
  std::vector<uint8_t> loaded(kMonthDays, 9);
  std::vector<uint8_t> loadedNext(kMonthDays, 9);
  loadMonthPair(c.year, c.month, loaded.data(), loadedNext.data());
  EXPECT_EQ(loaded, first);
  EXPECT_EQ(loadedNext, std::vector<uint8_t>(kMonthDays, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, HighlightBytesTest,
    ::testing::Values(
        HighlightCase{"Jan1995", 1995, 1, {1, 8, 9, 31}, {0x5F, 0x01, 0x81, 0x80, 0x00, 0x02}},
        HighlightCase{"NoDayStillARecord", 1995, 3, {}, {0x5F, 0x03, 0, 0, 0, 0}},
        HighlightCase{"LeapDay2000", 2000, 2, {29}, {0x64, 0x02, 0, 0, 0, 0x08}},
        HighlightCase{"EveryDayDec2099", 2099, 12,
                      {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                       17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
                      {0xC7, 0x0C, 0xFF, 0xFF, 0xFF, 0xFE}},
        HighlightCase{"FirstMonth1901", 1901, 1, {2, 16, 24}, {0x01, 0x01, 0x40, 0x01, 0x01, 0x00}}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(CalendarFileTest, BitsPastTheMonthsEndAreLeftAsTheyWere) {
  put("PQDTOOL.CAL", join({{0x5F, 0x02, 0xFF, 0xFF, 0xFF, 0xFF}, kTrailer}));
  ASSERT_EQ(openCalendarFile(), 0);
  std::vector<uint8_t> feb(kMonthDays, 9);
  std::vector<uint8_t> mar(kMonthDays, 9);
  loadMonthPair(1995, 2, feb.data(), mar.data());
  std::vector<uint8_t> all28(kMonthDays, 0);
  std::fill(all28.begin(), all28.begin() + 28, 1);
  EXPECT_EQ(feb, all28);
  std::vector<uint8_t> none(kMonthDays, 0);
  ASSERT_EQ(saveMonthPair(1995, 2, none.data(), none.data()), 0);
  ASSERT_EQ(writeCalendarFile(), 0);
  EXPECT_EQ(get("PQDTOOL.CAL"), join({{0x5F, 0x02, 0, 0, 0, 0x0F}, monthRecordBytes(1995, 3, {}), kTrailer}));
}

TEST_F(CalendarFileTest, MissingFileIsCreatedEmpty) {
  ASSERT_EQ(openCalendarFile(), 0);
  EXPECT_EQ(calendarFile.count, 0);
  EXPECT_TRUE(exists("PQDTOOL.CAL"));
  EXPECT_EQ(get("PQDTOOL.CAL").size(), 0u);
  closeCalendarFile();
  EXPECT_EQ(get("PQDTOOL.CAL").size(), 0u);
}

// Every length from nothing to a few records: the count is L / 6 - 1 and
// never negative, nothing past the file is taken for a record, and a write
// with no change gives the file back as it was (a short one padded to its
// trailing record).
TEST_F(CalendarFileTest, FilesOfEveryLength) {
  Bytes full = join({monthRecordBytes(1995, 1, {3}), monthRecordBytes(1995, 2, {4}), monthRecordBytes(1995, 3, {5}),
                     monthRecordBytes(1995, 4, {6}), {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}});
  for (size_t length = 0; length <= full.size(); ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    Bytes file(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
    put("PQDTOOL.CAL", file);
    resetCalendarFile();
    ASSERT_EQ(openCalendarFile(), 0);
    int expected = static_cast<int>(length) / 6 - 1;
    expected = expected < 0 ? 0 : expected;
    EXPECT_EQ(calendarFile.count, expected);
    for (int m = 1; m <= 4; ++m) {
      EXPECT_EQ(dayHighlighted(1995, m, m + 2), m <= expected ? 1 : 0) << "month " << m;
    }
    ASSERT_EQ(writeCalendarFile(), 0);
    Bytes back = file;
    if (back.size() < 6) {
      back.resize(6, 0);
    }
    EXPECT_EQ(get("PQDTOOL.CAL"), back);
  }
}

TEST_F(CalendarFileTest, DamagedYearBytesAreSkippedAndNoMonthGetsTwoRecords) {
  put("PQDTOOL.CAL", join({{0x00, 0x01, 0xFF, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                           monthRecordBytes(1995, 1, {8}), kTrailer}));
  ASSERT_EQ(openCalendarFile(), 0);
  int index = -1;
  ASSERT_EQ(findMonthRecord(95, 1, &index), 0);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(findMonthRecord(95, 2, &index), -1);
  EXPECT_EQ(index, 3);
  std::vector<uint8_t> jan(kMonthDays, 0);
  std::vector<uint8_t> feb(kMonthDays, 0);
  loadMonthPair(1995, 1, jan.data(), feb.data());
  EXPECT_EQ(jan[7], 1);
  jan[0] = 1;
  ASSERT_EQ(saveMonthPair(1995, 1, jan.data(), feb.data()), 0);
  ASSERT_EQ(writeCalendarFile(), 0);
  EXPECT_EQ(get("PQDTOOL.CAL"), join({{0x00, 0x01, 0xFF, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                      monthRecordBytes(1995, 1, {1, 8}), monthRecordBytes(1995, 2, {}), kTrailer}));
}

// A file of more records than are read: the 2400 first count, a month stored
// beyond them is not seen, nothing is appended, highlighting a new month says
// the calendar is full, and a write keeps every byte beyond what it wrote.
TEST_F(CalendarFileTest, MoreThan2400RecordsFillTheCalendar) {
  Bytes file;
  for (int i = 0; i < kMonthRecordLimit; ++i) {
    // 1901-01 .. 2099-12 is 2388 months; the rest repeat the first ones.
    int m = i % 2388;
    Bytes r = monthRecordBytes(1901 + m / 12, 1 + m % 12, {});
    file.insert(file.end(), r.begin(), r.end());
  }
  // Beyond the 2400th: records nobody reads, and the trailing record.
  for (int i = 0; i < 5; ++i) {
    Bytes r = {0x7B, 0x05, static_cast<uint8_t>(i), 0, 0, 0x02};
    file.insert(file.end(), r.begin(), r.end());
  }
  // Make one month missing from the 2400, so it is new: 1995-01 (index 1128).
  file[1128 * 6] = 0xFF;
  put("PQDTOOL.CAL", file);

  ASSERT_EQ(openCalendarFile(), 0);
  EXPECT_EQ(calendarFile.count, kMonthRecordLimit);
  EXPECT_EQ(dayHighlighted(2023, 5, 31), 0);  // only beyond the 2400th
  std::vector<uint8_t> none(kMonthDays, 0);
  EXPECT_EQ(saveMonthPair(1995, 1, none.data(), none.data()), 0);
  EXPECT_EQ(calendarFile.count, kMonthRecordLimit);
  EXPECT_EQ(highlightDay(1995, 1, 5), -1);
  EXPECT_EQ(lastErrorBoxShown, kCalendarFullBox);
  EXPECT_EQ(takeBoxes(), 1);
  std::vector<uint8_t> jan = flags({5});
  EXPECT_EQ(saveMonthPair(1995, 1, jan.data(), none.data()), -1);
  // A month that has its record still takes highlights.
  ASSERT_EQ(highlightDay(1995, 2, 1), 0);
  ASSERT_EQ(writeCalendarFile(), 0);
  Bytes expected = file;
  expected[1129 * 6 + 2] = 0x80;
  EXPECT_EQ(get("PQDTOOL.CAL"), expected);
}

TEST_F(CalendarFileTest, ReadersOfTheWeekPanelAndThePrint) {
  put("PQDTOOL.CAL", join({monthRecordBytes(1995, 1, {30, 31}), monthRecordBytes(1995, 2, {1}), kTrailer}));
  ASSERT_EQ(openCalendarFile(), 0);
  // The week of 29 January 1995 to 4 February.
  const int days[][2] = {{1, 29}, {1, 30}, {1, 31}, {2, 1}, {2, 2}, {2, 3}, {2, 4}};
  std::string week;
  for (const auto &d : days) {
    week += static_cast<char>('0' + dayHighlighted(1995, d[0], d[1]));
  }
  EXPECT_EQ(week, "0111000");
  EXPECT_EQ(monthHighlights(1995, 1), (1u << 29) | (1u << 30));
  EXPECT_EQ(monthHighlights(1995, 3), 0u);
  EXPECT_EQ(dayHighlighted(1995, 2, 31), 0);
  EXPECT_EQ(dayHighlighted(1900, 12, 1), 0);
}

TEST_F(CalendarFileTest, OpenRefusedShowsOpenErrorAndWritesNothingOver) {
  Bytes file = join({monthRecordBytes(1995, 1, {1}), kTrailer});
  put("PQDTOOL.CAL", file);
  dosAddFault("PQDTOOL.CAL", kDosOpOpen, 1, kDosAccessDenied, false);
  EXPECT_EQ(openCalendarFile(), -1);
  EXPECT_EQ(lastErrorBoxShown, kCalendarOpenErrorBox);
  EXPECT_EQ(calendarFile.count, 0);
  EXPECT_EQ(dayHighlighted(1995, 1, 1), 0);
  EXPECT_EQ(writeCalendarFile(), -1);
  EXPECT_EQ(get("PQDTOOL.CAL"), file);
}

// An open that says "not found" of a file that is there must not empty it.
TEST_F(CalendarFileTest, AnOpenThatMissesTheFileEmptiesNothing) {
  Bytes file = join({monthRecordBytes(1995, 1, {1}), kTrailer});
  put("PQDTOOL.CAL", file);
  dosAddFault("PQDTOOL.CAL", kDosOpOpen, 1, kDosFileNotFound, false);
  EXPECT_EQ(openCalendarFile(), 0);
  EXPECT_EQ(dayHighlighted(1995, 1, 1), 1);
  EXPECT_EQ(get("PQDTOOL.CAL"), file);
}

TEST_F(CalendarFileTest, ReadFailureLeavesTheFileAlone) {
  Bytes file = join({monthRecordBytes(1995, 1, {1}), kTrailer});
  put("PQDTOOL.CAL", file);
  dosAddFault("PQDTOOL.CAL", kDosOpRead, 1, kDosGeneralFailure, false);
  EXPECT_EQ(openCalendarFile(), -1);
  EXPECT_EQ(lastErrorBoxShown, 3);
  EXPECT_EQ(highlightDay(1995, 2, 1), 0);  // in memory only
  EXPECT_EQ(writeCalendarFile(), -1);
  EXPECT_EQ(get("PQDTOOL.CAL"), file);
}

struct WriteFault {
  const char *name;
  const char *file;
  int operation;
  int error;
  int box;
};
void PrintTo(const WriteFault &c, std::ostream *out) { *out << c.name; }

class CalendarWriteFaultTest : public CalendarFileTest, public ::testing::WithParamInterface<WriteFault> {};

// Whatever step of the replace fails, the old file is whole, the user is
// told, and no new file is left beside it.
TEST_P(CalendarWriteFaultTest, OldFileSurvives) {
  const WriteFault &c = GetParam();
  Bytes file = join({monthRecordBytes(1995, 1, {1}), monthRecordBytes(1995, 2, {}), kTrailer});
  put("PQDTOOL.CAL", file);
  ASSERT_EQ(openCalendarFile(), 0);
  ASSERT_EQ(highlightDay(1995, 1, 2), 0);
  dosAddFault(c.file, c.operation, 1, c.error, true);
  EXPECT_EQ(writeCalendarFile(), -1);
  dosClearFaults();
  EXPECT_EQ(lastErrorBoxShown, c.box);
  EXPECT_EQ(get("PQDTOOL.CAL"), file);
  EXPECT_FALSE(exists("PQDTOOL.$CA"));
  // The highlight is still held: the next try stores it.
  ASSERT_EQ(writeCalendarFile(), 0);
  EXPECT_EQ(get("PQDTOOL.CAL"), join({monthRecordBytes(1995, 1, {1, 2}), monthRecordBytes(1995, 2, {}), kTrailer}));
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, CalendarWriteFaultTest,
    ::testing::Values(WriteFault{"CreateDenied", "PQDTOOL.$CA", kDosOpCreate, kDosAccessDenied, 4},
                      WriteFault{"WriteError", "PQDTOOL.$CA", kDosOpWrite, kDosAccessDenied, 4},
                      WriteFault{"DiskFull", "PQDTOOL.$CA", kDosOpWrite, kFaultShortWrite, 7},
                      WriteFault{"WriteProtected", "PQDTOOL.$CA", kDosOpWrite, kFaultWriteProtect, 2},
                      WriteFault{"NotReady", "PQDTOOL.$CA", kDosOpWrite, kFaultNotReady, 4},
                      WriteFault{"FlushFails", "PQDTOOL.$CA", kDosOpCommit, kDosGeneralFailure, 4},
                      WriteFault{"RenameFails", "PQDTOOL.$CA", kDosOpRename, kDosAccessDenied, 4}),
    [](const auto &param) { return std::string(param.param.name); });

struct AfterReplaceFault {
  const char *name;
  int error;
};
void PrintTo(const AfterReplaceFault &c, std::ostream *out) { *out << c.name; }

class CalendarAfterReplaceTest : public CalendarFileTest, public ::testing::WithParamInterface<AfterReplaceFault> {};

// Once the new file has been renamed over the old one the change is on the
// disk: a failure to open it again after that is no failure of the change,
// which stands, unannounced, in memory too.  The bytes beyond the trailing
// record are carried by the next replace all the same.
TEST_P(CalendarAfterReplaceTest, TheChangeStandsWithoutABox) {
  const Bytes tail = {0x41, 0x42, 0x43};
  put("PQDTOOL.CAL", join({monthRecordBytes(1995, 1, {1}), kTrailer, tail}));
  ASSERT_EQ(openCalendarFile(), 0);
  ASSERT_EQ(highlightDay(1995, 1, 2), 0);
  dosAddFault("PQDTOOL.CAL", kDosOpOpen, 1, GetParam().error, false);
  EXPECT_EQ(commitCalendarFile(), 0);
  EXPECT_EQ(takeBoxes(), 0);
  EXPECT_EQ(get("PQDTOOL.CAL"), join({monthRecordBytes(1995, 1, {1, 2}), kTrailer, tail}));
  EXPECT_EQ(dayHighlighted(1995, 1, 2), 1);
  EXPECT_EQ(calendarFile.usable, 1);
  ASSERT_EQ(highlightDay(1995, 1, 3), 0);
  ASSERT_EQ(commitCalendarFile(), 0);
  EXPECT_EQ(get("PQDTOOL.CAL"), join({monthRecordBytes(1995, 1, {1, 2, 3}), kTrailer, tail}));
  EXPECT_FALSE(exists("PQDTOOL.$CA"));
}

INSTANTIATE_TEST_SUITE_P(Calendar, CalendarAfterReplaceTest,
                         ::testing::Values(AfterReplaceFault{"NotFound", kDosFileNotFound},
                                           AfterReplaceFault{"Denied", kDosAccessDenied},
                                           AfterReplaceFault{"NoHandle", kDosTooManyOpenFiles},
                                           AfterReplaceFault{"NotReady", kFaultNotReady},
                                           AfterReplaceFault{"WriteProtected", kFaultWriteProtect}),
                         [](const auto &param) { return std::string(param.param.name); });

// A calendar that could not be read takes no change (writing would replace
// a file never read), and a change made to it says so: by the box of the
// open that fails again, else by a write error.  Memory then holds what the
// disk holds.
TEST_F(CalendarFileTest, AChangeToACalendarThatCouldNotBeReadIsTold) {
  struct Case {
    const char *name;
    int error;
    bool persistent;
    bool rangeClear;
    int box;
    int held;  // day 1 of January as memory then holds it
  };
  const Case cases[] = {
      {"an open failed once, a highlight", kDosTooManyOpenFiles, false, false, 4, 1},
      {"an open failed once, a range clear", kDosTooManyOpenFiles, false, true, 4, 1},
      {"opens keep failing quietly", kDosTooManyOpenFiles, true, false, 4, 0},
      {"opens keep being refused", kDosAccessDenied, true, false, kCalendarOpenErrorBox, 0},
  };
  const Bytes file = join({monthRecordBytes(1995, 1, {1}), monthRecordBytes(1995, 2, {4}), kTrailer});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    closeCalendarFile();
    resetCalendarFile();
    dosClearFaults();
    put("PQDTOOL.CAL", file);
    dosAddFault("PQDTOOL.CAL", kDosOpOpen, 1, c.error, c.persistent);
    ASSERT_EQ(openCalendarFile(), -1);
    takeBoxes();
    int result = 0;
    if (c.rangeClear) {
      result = clearHighlightsThrough(1995, 2);
    } else {
      ASSERT_EQ(highlightDay(1995, 1, 9), 0);  // in memory only
      result = commitCalendarFile();
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(takeBoxes(), 1);
    EXPECT_EQ(lastErrorBoxShown, c.box);
    EXPECT_EQ(get("PQDTOOL.CAL"), file);
    EXPECT_FALSE(exists("PQDTOOL.$CA"));
    EXPECT_EQ(dayHighlighted(1995, 1, 9), 0);
    EXPECT_EQ(dayHighlighted(1995, 1, 1), c.held);
  }
}

TEST_F(CalendarFileTest, ClearThroughAMonthKeepsTheLaterOnesInOrder) {
  put("PQDTOOL.CAL", join({monthRecordBytes(1995, 1, {1}), monthRecordBytes(1995, 4, {2}),
                           monthRecordBytes(1995, 3, {3, 4}), monthRecordBytes(1995, 2, {5}),
                           monthRecordBytes(1994, 12, {6}), monthRecordBytes(1996, 5, {7}), kTrailer}));
  ASSERT_EQ(openCalendarFile(), 0);
  ASSERT_EQ(clearHighlightsThrough(1995, 3), 0);
  Bytes kept = join({monthRecordBytes(1995, 4, {2}), monthRecordBytes(1995, 3, {}), monthRecordBytes(1996, 5, {7}),
                     kTrailer});
  EXPECT_EQ(get("PQDTOOL.CAL"), kept);  // on the disk at once
  EXPECT_EQ(calendarFile.usable, 1);
  EXPECT_EQ(calendarFile.count, 3);
  ASSERT_EQ(highlightDay(1995, 4, 9), 0);
  ASSERT_EQ(writeCalendarFile(), 0);
  EXPECT_EQ(get("PQDTOOL.CAL"), join({monthRecordBytes(1995, 4, {2, 9}), monthRecordBytes(1995, 3, {}),
                                      monthRecordBytes(1996, 5, {7}), kTrailer}));
}

TEST_F(CalendarFileTest, FailedClearLosesNoMonth) {
  Bytes file = join({monthRecordBytes(1995, 1, {1}), monthRecordBytes(1995, 4, {2}), kTrailer});
  put("PQDTOOL.CAL", file);
  ASSERT_EQ(openCalendarFile(), 0);
  dosAddFault("PQDTOOL.$CA", kDosOpWrite, 1, kFaultShortWrite, false);
  EXPECT_EQ(clearHighlightsThrough(1995, 2), -1);
  EXPECT_EQ(lastErrorBoxShown, 7);
  EXPECT_EQ(get("PQDTOOL.CAL"), file);
  // Memory holds what the disk holds, so the later write keeps it too.
  EXPECT_EQ(dayHighlighted(1995, 1, 1), 1);
  ASSERT_EQ(writeCalendarFile(), 0);
  EXPECT_EQ(get("PQDTOOL.CAL"), file);
}

TEST_F(CalendarFileTest, OneMonthClearAndTheCalendarPath) {
  ASSERT_EQ(setCalendarPath("MINE.CAL"), 0);
  put("MINE.CAL", join({monthRecordBytes(1995, 1, {1, 2}), monthRecordBytes(1995, 2, {3}), kTrailer}));
  ASSERT_EQ(openCalendarFile(), 0);
  clearMonthHighlights(1995, 1);
  clearMonthHighlights(1995, 7);  // no record: nothing made
  EXPECT_EQ(calendarFile.count, 2);
  ASSERT_EQ(writeCalendarFile(), 0);
  EXPECT_EQ(get("MINE.CAL"), join({monthRecordBytes(1995, 1, {}), monthRecordBytes(1995, 2, {3}), kTrailer}));
  EXPECT_FALSE(exists("PQDTOOL.CAL"));
  EXPECT_EQ(setCalendarPath("C:\\A_VERY_LONG_DIRECTORY\\NAME.CAL"), -1);
}

}  // namespace
