// Crash safety: a child process runs a long random series of appends,
// updates, deletes and saves on a real directory and is killed with SIGKILL
// at a random moment.  Before each operation it logs what it is about to do
// and after it that it is done, so the parent knows which operations
// completed.  After every kill the data set must load without complaint,
// hold every item whose operation completed and no item twice, and be a
// sound pair again (dense records, the end record in place, the mark file
// as memory has it).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "tests/unit/crash_log.h"
#include "tests/unit/store_fixture.h"

namespace {

using namespace storetest;
using namespace crashlog;

struct Area {
  const char *name;
  int kind;
  bool secret;
  const char *data;
  const char *mark;
};

void PrintTo(const Area &area, std::ostream *out) { *out << area.name; }

const uint8_t kKey = 0xA7;

class StoreCrashTest : public StoreTest, public ::testing::WithParamInterface<Area> {
 protected:
  std::string logPath() { return (root / "CRASH.LOG").string(); }

  void openArea() {
    const Area &area = GetParam();
    setSecretSwitch(area.secret ? 1 : 0);
    setScrambleKey(kKey);
    ASSERT_GE(open(area.kind, area.data, area.mark), 0);
  }

  std::string textAt(int position) {
    uint8_t copy[384];
    readItem(copy, recordNumber(position) - 1, 384);
    std::string t(reinterpret_cast<char *>(copy), textLength(copy, 0));
    std::replace(t.begin(), t.end(), static_cast<char>(0x8E), '|');
    return t;
  }

  // The child: random operations until it is killed.
  [[noreturn]] void runChild(int round) {
    int fd = ::open(logPath().c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0) {
      _exit(5);
    }
    const Area &area = GetParam();
    setSecretSwitch(area.secret ? 1 : 0);
    setScrambleKey(kKey);
    setStoreKind(area.kind);
    setStorePaths(area.data, area.mark);
    initStore();
    if (loadStore() < 0) {
      _exit(6);
    }
    std::mt19937 random(1000 + round);
    int serial = 0;
    for (int step = 0; step < 200000; ++step) {
      int count = itemStore.itemCount;
      int choice = static_cast<int>(random() % 100);
      int limitFactor = count > 150 ? 30 : 0;  // keep the data set small
      boxes = 0;
      if (count == 0 || choice < 55 - limitFactor) {
        char name[32];
        std::snprintf(name, sizeof name, "N%02d%05d", round, serial++);
        std::string employer = "E" + std::to_string(random() % 5);
        std::string t = area.kind == kStoreBusinessCards ? employer + "|" + name : std::string(name) + "|555";
        logLine(fd, "B A " + t);
        if (append(t, static_cast<int>(random() % 2)) < 0) {
          _exit(7);
        }
      } else if (choice < 75) {
        int position = static_cast<int>(random() % count);
        std::string old = textAt(position);
        char name[32];
        std::snprintf(name, sizeof name, "U%02d%05d", round, serial++);
        std::string employer = "E" + std::to_string(random() % 5);
        std::string t = area.kind == kStoreBusinessCards ? employer + "|" + name : std::string(name) + "|777";
        logLine(fd, "B U " + old + " " + t);
        ItemBuffer b = buffer(t);
        if (updateItem(&b, 0, position) < 0) {
          _exit(8);
        }
      } else if (choice < 98) {
        int position = static_cast<int>(random() % count);
        logLine(fd, "B D " + textAt(position));
        if (deleteItem(position) != 0) {
          _exit(9);
        }
      } else {
        logLine(fd, "B S");
        if (saveStore() != 0) {
          _exit(10);
        }
      }
      if (boxes != 0) {
        _exit(11);  // no operation here may show a message
      }
      logLine(fd, "E");
    }
    _exit(0);
  }

  Expected replay() { return crashlog::replay(logPath(), applyLine); }

  static std::multiset<std::string> with(std::multiset<std::string> set, const std::string &pending) {
    applyLine(&set, pending);
    return set;
  }

  void checkSoundPair() {
    const Area &area = GetParam();
    int count = itemStore.itemCount;
    std::set<int> numbers;
    for (int p = 0; p < count; ++p) {
      numbers.insert(recordNumber(p));
    }
    EXPECT_EQ(static_cast<int>(numbers.size()), count) << "a record named twice";
    if (count > 0) {
      EXPECT_EQ(*numbers.begin(), 1);
      EXPECT_EQ(*numbers.rbegin(), count) << "the data file is dense";
    }
    Bytes data = get(area.data);
    Bytes end = area.secret ? scrambled(endRecord(kKey), kKey) : endRecord();
    if (count > 0) {
      ASSERT_GE(data.size(), static_cast<size_t>(count + 1) * 384);
      EXPECT_EQ(Bytes(data.begin() + count * 384, data.begin() + (count + 1) * 384), end) << "the end record";
    }
    Bytes mark = get(area.mark);
    ASSERT_GE(mark.size(), static_cast<size_t>(2 + 2 * count));
    EXPECT_EQ(mark[0] | (mark[1] << 8), count);
    for (int p = 0; p < count; ++p) {
      ASSERT_EQ(mark[2 + 2 * p] | (mark[3 + 2 * p] << 8), indexWord(p)) << "mark file entry " << p;
    }
    // The order survives: an update cut short must not leave an item at its
    // old place with its new text.
    std::vector<std::string> sorted = shown();
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [&](const std::string &a, const std::string &b) {
      return area.kind == kStoreBusinessCards ? a < b : a.substr(0, a.find('|')) < b.substr(0, b.find('|'));
    })) << "the display order";
    if (area.kind == kStoreBusinessCards) {
      std::vector<std::string> texts = shown();
      for (int p = 0; p < count; ++p) {
        bool head = p == 0 || texts[p].substr(0, 2) != texts[p - 1].substr(0, 2);
        EXPECT_EQ(groupHeadFlag(p), head ? 1 : 0) << "group head at " << p;
      }
    }
  }
};

TEST_P(StoreCrashTest, KilledAtRandomLosesNothingThatWasDone) {
  std::mt19937 random(42);
  constexpr int kKills = 24;
  int cutShort = 0;
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    const int status = runAndKill(random, [&] { runChild(round); });
    ASSERT_NE(status, -1) << "no child could be started";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);

    Expected expected = replay();
    takeBoxes();
    openArea();
    EXPECT_EQ(takeBoxes(), 0) << "a crash must not look like a bad pair";
    std::vector<std::string> texts = shown();
    std::multiset<std::string> loaded(texts.begin(), texts.end());
    EXPECT_EQ(std::set<std::string>(loaded.begin(), loaded.end()).size(), loaded.size()) << "an item twice";
    if (expected.pending.empty()) {
      EXPECT_EQ(loaded, expected.done);
    } else {
      ++cutShort;
      bool before = loaded == expected.done;
      bool after = loaded == with(expected.done, expected.pending);
      EXPECT_TRUE(before || after) << "cut short in: " << expected.pending;
    }
    checkSoundPair();
    closeStore();
    if (HasFatalFailure() || HasNonfatalFailure()) {
      break;
    }
    restartLog(logPath(), loaded);
  }
  EXPECT_GT(cutShort, 0) << "no kill fell inside an operation";
}

INSTANTIATE_TEST_SUITE_P(Areas, StoreCrashTest,
                         ::testing::Values(Area{"telephone", kStoreCards, false, "PQDTOOL.TEL", "PQDTOOL.TMK"},
                                           Area{"secret_business_cards", kStoreBusinessCards, true, "PQD@SEC.BSI",
                                                "PQD@SEC.BMK"}),
                         [](const ::testing::TestParamInfo<Area> &param) { return std::string(param.param.name); });

}  // namespace
