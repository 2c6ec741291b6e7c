// "1 To PQD" killed at random: a child process imports text files of
// Telephone items one after the other into a directory whose data file goes
// on behind its end record (items were deleted), logging each import it
// finished, and is killed with SIGKILL.  The data set must then load without
// a message, as a sound pair, holding every item of every finished import
// and of the one cut short a whole prefix of its lines, in order.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "output/file_convert.h"
#include "tests/unit/crash_log.h"
#include "tests/unit/store_fixture.h"

namespace {

using namespace storetest;

constexpr int kLinesPerFile = 2 * kAppendBatchRecords + 300;  // three batches, the last one short
constexpr int kFiles = (kCardItemLimit - 100) / kLinesPerFile;  // with the 100 kept: below the limit

class ImportCrashTest : public StoreTest {
 protected:
  // Import j's names in the order of its file.
  static std::vector<std::string> linesOf(int j) {
    std::vector<std::string> names;
    for (int k = 0; k < kLinesPerFile; ++k) {
      names.push_back("J" + std::to_string(j) + "L" + std::to_string((k * 389) % kLinesPerFile));
    }
    return names;
  }

  void writeFile(int j) {
    std::string text;
    for (const std::string &name : linesOf(j)) {
      std::string line = name;
      line.resize(31, ' ');
      text += line + "555\r\n";
    }
    put("IN" + std::to_string(j) + ".PRN", Bytes(text.begin(), text.end()));
  }

  [[noreturn]] void runChild() {
    const int fd = ::open((root / "DONE.LOG").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0 || open() < 0) {
      _exit(5);
    }
    ItemLengths lengths;
    defaultItemLengths(kModeTelephone, &lengths);
    for (int j = 0; j < kFiles; ++j) {
      ConvertResult result;
      const std::string name = "IN" + std::to_string(j) + ".PRN";
      if (importTextFile(name.c_str(), kModeTelephone, lengths, 0, &result) != 0 || result.stored != kLinesPerFile) {
        _exit(6);
      }
      crashlog::logLine(fd, std::to_string(j));
    }
    for (;;) {
      pause();  // all imported: wait for the kill
    }
  }

  // 300 items, then 200 deleted: the data file goes on behind the end record.
  void setUpBase(std::set<std::string> *base) {
    std::filesystem::remove(root / "PQDTOOL.TEL");
    std::filesystem::remove(root / "PQDTOOL.TMK");
    std::filesystem::remove(root / "DONE.LOG");
    ASSERT_GE(open(), 0);
    for (int i = 0; i < 300; ++i) {
      append("BASE" + std::to_string(1000 + i) + "|1");
    }
    while (itemStore.itemCount > 100) {
      deleteItem(itemStore.itemCount - 1);
    }
    ASSERT_EQ(saveStore(), 0);
    for (const std::string &t : texts()) {
      base->insert(t);
    }
    closeStore();
  }

  // From the start of a child to the last line of its log.
  useconds_t importsDuration() {
    std::set<std::string> base;
    setUpBase(&base);
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      runChild();
    }
    auto took = std::chrono::steady_clock::duration::zero();
    for (;;) {
      took = std::chrono::steady_clock::now() - start;
      std::ifstream log(root / "DONE.LOG");
      int lines = 0;
      for (std::string line; std::getline(log, line);) {
        ++lines;
      }
      if (lines == kFiles || took > std::chrono::seconds(60)) {
        break;
      }
      usleep(200);
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
    return static_cast<useconds_t>(std::max<int64_t>(micros, 1000));
  }

  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const std::string &t : shown()) {
      out.push_back(t.substr(0, t.find('|')));
    }
    return out;
  }
};

TEST_F(ImportCrashTest, KilledAtRandomKeepsWholeImportsAndAPrefixOfTheOneCutShort) {
  for (int j = 0; j < kFiles; ++j) {
    writeFile(j);
  }
  // The kills fall while the child imports, however fast this build runs
  // it: a first child, killed once it is done, measures how long that takes.
  useconds_t window = 0;
  ASSERT_NO_FATAL_FAILURE(window = importsDuration());
  std::mt19937 random(7);
  int cutShort = 0;
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    std::set<std::string> base;
    ASSERT_NO_FATAL_FAILURE(setUpBase(&base));
    const int status = crashlog::runAndKillAfter(static_cast<useconds_t>(random() % window), [&] { runChild(); });
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
    int done = -1;
    std::ifstream log(root / "DONE.LOG");
    for (std::string line; std::getline(log, line);) {
      done = std::stoi(line);
    }
    takeBoxes();
    ASSERT_GE(open(), 0);
    EXPECT_EQ(takeBoxes(), 0) << "a crash must not look like a bad pair";
    const std::vector<std::string> loaded = texts();
    EXPECT_TRUE(std::is_sorted(loaded.begin(), loaded.end())) << "the display order";
    // What must be there: the base, every import finished, and of the next
    // one a prefix of its lines.
    std::set<std::string> expected = base;
    for (int j = 0; j <= done; ++j) {
      for (const std::string &name : linesOf(j)) {
        expected.insert(name);
      }
    }
    const std::set<std::string> got(loaded.begin(), loaded.end());
    EXPECT_EQ(got.size(), loaded.size()) << "an item twice";
    const std::vector<std::string> next = done + 1 < kFiles ? linesOf(done + 1) : std::vector<std::string>{};
    size_t prefix = 0;
    while (prefix < next.size() && got.count(next[prefix]) != 0 && expected.count(next[prefix]) == 0) {
      expected.insert(next[prefix++]);
    }
    cutShort += prefix > 0 && prefix < next.size() ? 1 : 0;
    EXPECT_EQ(got, expected) << "after import " << done << ", " << prefix << " lines of the next";
    // A sound pair: records 1 .. N in use, the end record after them.
    std::set<int> numbers;
    for (int p = 0; p < itemStore.itemCount; ++p) {
      numbers.insert(recordNumber(p));
    }
    EXPECT_EQ(static_cast<int>(numbers.size()), itemStore.itemCount);
    EXPECT_EQ(*numbers.rbegin(), itemStore.itemCount) << "the data file is dense";
    const Bytes data = get("PQDTOOL.TEL");
    EXPECT_EQ(Bytes(data.begin() + itemStore.itemCount * 384, data.begin() + (itemStore.itemCount + 1) * 384),
              endRecord());
    closeStore();
    if (HasFatalFailure() || HasNonfatalFailure()) {
      break;
    }
  }
  EXPECT_GT(cutShort, 0) << "no kill fell inside an import";
}

}  // namespace
