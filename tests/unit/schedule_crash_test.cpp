// Crash safety of the Schedule: a child process runs random inserts,
// updates (to another date and time), deletes, deletes up to a date and
// saves, and is killed at a random moment.  Each item's text says the date,
// time and mark its key must carry, so a key left under the wrong text is
// seen.  After every kill the data set must load without complaint, hold
// every item whose operation completed (the one cut short done or not done),
// no item twice, and each key as its text says.
#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <set>

#include "store/file_names.h"
#include "schedule/schedule_items.h"
#include "tests/unit/crash_log.h"
#include "tests/unit/store_fixture.h"

namespace {

using namespace storetest;
using namespace crashlog;

// "N0100042_19950503_0930_1": name, date, start time (---- none), mark.
struct Parsed {
  Date date;
  // These stay -1 for an untimed item, the same value checkSoundPair expects as the start in the
  // key of an untimed item.
  int hour = -1, minute = -1, mark = 0;
};

// Reads by fixed column, so makeText must keep every field at its width: a one-character prefix,
// two digits of round, five of serial. In "N0100042_19950503_0930_1" the date starts at 9, the
// time at 18 and the mark is at 23.
Parsed parse(const std::string &t) {
  Parsed p;
  p.date.year = static_cast<int16_t>(std::stoi(t.substr(9, 4)));
  p.date.month = static_cast<int16_t>(std::stoi(t.substr(13, 2)));
  p.date.day = static_cast<int16_t>(std::stoi(t.substr(15, 2)));
  if (t[18] != '-') {
    p.hour = std::stoi(t.substr(18, 2));
    p.minute = std::stoi(t.substr(20, 2));
  }
  p.mark = t[23] - '0';
  return p;
}

class ScheduleCrashTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    resetDataSetNames();
  }

  std::string logPath() { return (root / "CRASH.LOG").string(); }

  // A position counts in key order, while the record it names counts from 1 in the data file;
  // readItem wants an index from 0, hence the -1.
  std::string textAt(int position) {
    uint8_t copy[384];
    readItem(copy, recordNumber(position) - 1, 384);
    return std::string(reinterpret_cast<char *>(copy), textLength(copy, 0));
  }

  // Draws the item's values and writes the same values into its text, so a key can later be
  // checked against the text alone. Only nine days and quarter-hour starts are drawn, which gives
  // many equal keys. Round and serial tell the items apart, also from those that survived an
  // earlier round.
  static std::string makeText(std::mt19937 &random, const char *prefix, int round, int serial, ScheduleItem *values) {
    values->date = Date{1995, 5, static_cast<int16_t>(1 + random() % 9)};
    values->times = ScheduleTimes{};
    // One item in three on average stays untimed.
    if (random() % 3 != 0) {
      values->times.startHour = static_cast<int16_t>(random() % 24);
      values->times.startMinute = static_cast<int16_t>((random() % 4) * 15);
    }
    values->mark = static_cast<int16_t>(random() % 2);
    char t[40];
    if (values->times.startHour >= 0) {
      std::snprintf(t, sizeof t, "%s%02d%05d_%04d%02d%02d_%02d%02d_%d", prefix, round, serial, values->date.year,
                    values->date.month, values->date.day, values->times.startHour, values->times.startMinute,
                    values->mark);
    } else {
      // The four dashes take the width of a time, so the mark stays in column 23.
      std::snprintf(t, sizeof t, "%s%02d%05d_%04d%02d%02d_----_%d", prefix, round, serial, values->date.year,
                    values->date.month, values->date.day, values->mark);
    }
    return t;
  }

  // Leaves only through _exit, which skips the exit handlers the child shares with the test
  // program. Each failure has its own code, and the parent prints it when the child ended by
  // itself instead of being killed.
  [[noreturn]] void runChild(int round) {
    int fd = ::open(logPath().c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0 || openScheduleStore() != 0) {
      _exit(5);
    }
    std::mt19937 random(2000 + round);
    int serial = 0;
    for (int step = 0; step < 200000; ++step) {
      int count = itemStore.itemCount;
      int choice = static_cast<int>(random() % 100);
      // Up to 150 items the shares are 55 inserts, 20 updates, 21 deletes, 2 deletes by date and 2
      // saves in a hundred. Above that, 30 points go from inserts to updates (25 and 50), which
      // slows the growth.
      int limitFactor = count > 150 ? 30 : 0;
      boxes = 0;
      ScheduleItem values;
      LineLengths lines{};
      // An empty store must insert: the update and delete branches take a remainder by count.
      if (count == 0 || choice < 55 - limitFactor) {
        std::string t = makeText(random, "N", round, serial++, &values);
        // The "B" line goes out before the operation and the "E" line after it. A kill between
        // them leaves a "B" without its "E", which is the one operation whose outcome is open.
        logLine(fd, "B A " + t);
        ItemBuffer b = buffer(t);
        if (insertScheduleItem(&b, &lines, values) != 0) {
          _exit(7);
        }
      } else if (choice < 75) {
        int position = static_cast<int>(random() % count);
        // The old text has to be read before the update, because replaying the line needs both the
        // text to remove and the one to add.
        std::string old = textAt(position);
        std::string t = makeText(random, "U", round, serial++, &values);
        // Record index and key position must name the same item, or the update is refused.
        values.record = static_cast<int16_t>(recordNumber(position) - 1);
        values.keyIndex = static_cast<int16_t>(position);
        logLine(fd, "B U " + old + " " + t);
        ItemBuffer b = buffer(t);
        if (updateScheduleItem(&b, &lines, values) != 0) {
          _exit(8);
        }
      } else if (choice < 96) {
        int position = static_cast<int>(random() % count);
        logLine(fd, "B D " + textAt(position));
        if (deleteScheduleItem(position) != 0) {
          _exit(9);
        }
      } else if (choice < 98) {
        int day = static_cast<int>(1 + random() % 9);
        // The day is 1 to 9, so the fixed zero in front of it completes an eight-digit date.
        logLine(fd, "B X 1995050" + std::to_string(day));
        if (deleteUnmarkedScheduleItems(Date{1995, 5, static_cast<int16_t>(day)}) != 0) {
          _exit(10);
        }
      } else {
        logLine(fd, "B S");
        if (saveScheduleStore() != 0) {
          _exit(11);
        }
      }
      // A message box counts as a failure even when the operation returned 0.
      if (boxes != 0) {
        _exit(12);
      }
      logLine(fd, "E");
    }
    _exit(0);
  }

  // Besides the store's operations, X: every unmarked item up to a day of May 1995.
  static void apply(std::multiset<std::string> *set, const std::string &line) {
    if (line[2] != 'X') {
      applyLine(set, line);
      return;
    }
    std::string a, b;
    lineTexts(line, &a, &b);
    // For "B X 19950504" the day is 4, and the unmarked items of 1 to 4 May go. Comparing the day
    // alone is enough, since makeText puts every item in May 1995.
    int day = std::stoi(a.substr(6, 2));
    for (auto it = set->begin(); it != set->end();) {
      Parsed p = parse(*it);
      it = p.mark == 0 && p.date.day <= day ? set->erase(it) : std::next(it);
    }
  }

  Expected replay() { return crashlog::replay(logPath(), apply); }

  void checkSoundPair() {
    const int count = itemStore.itemCount;
    std::set<int> numbers;
    for (int p = 0; p < count; ++p) {
      numbers.insert(recordNumber(p));
    }
    EXPECT_EQ(static_cast<int>(numbers.size()), count) << "a record named twice";
    if (count > 0) {
      // Numbers start at 1, so count different numbers with count as the largest are exactly 1 to
      // count, without a gap. Records 1, 2 and 4 for three items would fail here.
      EXPECT_EQ(*numbers.rbegin(), count) << "the data file is dense";
      Bytes data = get("PQDTOOL.SCH");
      ASSERT_GE(data.size(), static_cast<size_t>(count + 1) * 384);
      EXPECT_EQ(Bytes(data.begin() + count * 384, data.begin() + (count + 1) * 384), endRecord());
    }
    Bytes mark = get("PQDTOOL.SMK");
    ASSERT_GE(mark.size(), static_cast<size_t>(2 + 12 * count));
    EXPECT_EQ(mark[0] | (mark[1] << 8), count);
    // The file must hold the very keys in memory: two bytes of count, low byte first, then 12
    // bytes a key.
    EXPECT_EQ(0, std::memcmp(mark.data() + 2, scheduleKeyAddress(0), static_cast<size_t>(12 * count)));
    for (int p = 0; p < count; ++p) {
      ScheduleKey key = scheduleKeyAt(p);
      Parsed expected = parse(textAt(p));
      SCOPED_TRACE(textAt(p));
      EXPECT_EQ(dateKey(keyDate(key)), dateKey(expected.date)) << "the key's date";
      EXPECT_EQ(keyTimes(key).startHour, expected.hour);
      EXPECT_EQ(keyTimes(key).startMinute, expected.minute);
      EXPECT_EQ(key.mark, expected.mark);
      if (p > 0) {
        ScheduleKey before = scheduleKeyAt(p - 1);
        int order = compareDates(keyDate(before), keyDate(key));
        // The compare functions give 1 when the second argument is the later one. Equal keys may
        // stand side by side.
        EXPECT_TRUE(order == 1 || (order == 0 && compareTimes(keyTimes(before), keyTimes(key)) >= 0))
            << "the order at " << p;
      }
    }
  }
};

TEST_F(ScheduleCrashTest, KilledAtRandomLosesNothingThatWasDone) {
  std::mt19937 random(7);
  constexpr int kKills = 24;
  int cutShort = 0;
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    const int status = runAndKill(random, [&] { runChild(round); });
    ASSERT_NE(status, -1) << "no child could be started";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);

    Expected expected = replay();
    // Empties the box count, so the check after opening sees only what the opening itself showed.
    takeBoxes();
    ASSERT_EQ(openScheduleStore(), 0);
    EXPECT_EQ(takeBoxes(), 0) << "a crash must not look like a bad pair";
    std::multiset<std::string> loaded;
    for (int p = 0; p < itemStore.itemCount; ++p) {
      loaded.insert(textAt(p));
    }
    EXPECT_EQ(std::set<std::string>(loaded.begin(), loaded.end()).size(), loaded.size()) << "an item twice";
    if (expected.pending.empty()) {
      EXPECT_EQ(loaded, expected.done);
    } else {
      ++cutShort;
      std::multiset<std::string> after = expected.done;
      // The cut-short operation may have taken effect or not, but nothing in between: an update
      // that lost the old text without storing the new one matches neither set.
      apply(&after, expected.pending);
      EXPECT_TRUE(loaded == expected.done || loaded == after) << "cut short in: " << expected.pending;
    }
    checkSoundPair();
    closeScheduleStore();
    // Each round builds on the data set the last one left, so going on after a failure would only
    // repeat it.
    if (HasFatalFailure() || HasNonfatalFailure()) {
      break;
    }
    // The next log starts from what was really loaded, which settles whether the cut-short
    // operation counts as done.
    restartLog(logPath(), loaded);
  }
  // Without such a kill the rounds would only have shown that finished operations survive.
  EXPECT_GT(cutShort, 0) << "no kill fell inside an operation";
}

}  // namespace
