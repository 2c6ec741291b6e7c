// The printer behind the platform: its targets (file, command, a target that
// cannot be opened), the two character sets, the one-run-a-job rule of a
// command and the printer options of the host.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/options.h"
#include "platform/dos.h"
#include "platform/printer.h"
#include "platform/vectors.h"

namespace fs = std::filesystem;

namespace {

// Runs print jobs through the platform's printer calls and compares what arrives in files under a
// fresh temporary directory. The fixture resets printer, DOS and vector state before and after a
// test, and routes interrupt 0x24 to a recorder, so a test can tell a device error that was raised
// from one that was only returned. Jobs go through printJob(), which asks for status, writes and
// ends the job in that order; tests of failing targets make those calls themselves to check the
// state between them.
std::vector<int> criticalCodes;
void recordCriticalError(int code) { criticalCodes.push_back(code); }

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPrinter();
    resetDos();
    resetVectors();
    criticalCodes.clear();
    // As in a program that has not printed yet.
    signal(SIGPIPE, SIG_DFL);
    setInterruptVector(0x24, InterruptVector{recordCriticalError});
    std::string pattern = (fs::temp_directory_path() / "pqd_prn_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    dosSetDataDirectory(root.c_str());
  }
  void TearDown() override {
    resetPrinter();
    resetDos();
    resetVectors();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  std::string get(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  int printJob(const std::string &bytes) {
    if (biosPrinterStatus() != (kPrinterNotBusy | kPrinterSelected)) {
      return -1;
    }
    uint16_t written = 0;
    if (printerWrite(bytes.data(), static_cast<uint16_t>(bytes.size()), &written) != 0 ||
        written != bytes.size()) {
      return -1;
    }
    return endJob();
  }
  // The command's end, waited for as long as a test may take.
  static int endJob() {
    int ended = kPrinterEndPending;
    for (int i = 0; i < 100 && ended == kPrinterEndPending; ++i) {
      ended = printerEndJob(100000);
    }
    return ended;
  }
  fs::path root;
};

TEST_F(PrinterTest, DefaultTargetAppendsJobsToPrintoutInTheDataDirectory) {
  ASSERT_EQ(printJob("ONE\r\n"), 0);
  ASSERT_EQ(printJob("TWO\r\n"), 0);
  EXPECT_EQ(get(root / "PRINTOUT.TXT"), "ONE\r\nTWO\r\n");
}

TEST_F(PrinterTest, CharsetOfAFileIsUtf8UnlessRawIsAsked) {
  // Code page 437: 0x82 e acute, 0x9C pound, 0xE1 sharp s.
  const std::string cp437 = "CAF\x82 \x9C\xE1\r\n";
  struct Case {
    int charset;
    std::string expected;
  } cases[] = {
      {kPrinterCharsetDefault, "CAF\xC3\xA9 \xC2\xA3\xC3\x9F\r\n"},
      {kPrinterCharsetUtf8, "CAF\xC3\xA9 \xC2\xA3\xC3\x9F\r\n"},
      {kPrinterCharsetRaw, cp437},
  };
  for (const Case &c : cases) {
    // A file of its own for each character set keeps the results from running together.
    const fs::path out = root / ("out" + std::to_string(c.charset));
    printerSetTarget(out.c_str());
    printerSetCharset(c.charset);
    ASSERT_EQ(printJob(cp437), 0);
    EXPECT_EQ(get(out), c.expected) << "charset " << c.charset;
  }
}

TEST_F(PrinterTest, ATargetThatCannotBeOpenedIsNotReadyAndFailsWritesThroughTheCriticalError) {
  printerSetTarget((root / "no" / "such" / "dir" / "FILE").c_str());
  EXPECT_EQ(biosPrinterStatus() & (kPrinterNotBusy | kPrinterSelected), 0);
  // Starts at a nonzero value so that the later check proves a refused write sets the count to 0.
  uint16_t written = 7;
  EXPECT_NE(printerWrite("A", 1, &written), 0);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(criticalCodes, std::vector<int>{kCriticalNotReady});
  // Once the directory exists the same target is ready.
  fs::create_directories(root / "no" / "such" / "dir");
  EXPECT_EQ(printJob("A"), 0);
  EXPECT_EQ(get(root / "no" / "such" / "dir" / "FILE"), "A");
}

TEST_F(PrinterTest, ACommandRunsOnceAJobWithTheWholeJobOnItsInput) {
  const fs::path runs = root / "runs";
  const fs::path out = root / "out";
  // Both redirections append: the runs file gains one line for each start of the command, while
  // the out file collects the input of both jobs.
  const std::string command = "|echo run >> '" + runs.string() + "'; cat >> '" + out.string() + "'";
  printerSetTarget(command.c_str());
  std::string big(20000, 'x');  // more than the bytes held at once
  ASSERT_EQ(printJob("FIRST " + big + "\r\n"), 0);
  ASSERT_EQ(printJob("SECOND\x82\r\n"), 0);
  EXPECT_EQ(get(runs), "run\nrun\n");
  EXPECT_EQ(get(out), "FIRST " + big + "\r\nSECOND\xC3\xA9\r\n");
}

TEST_F(PrinterTest, ACommandThatFailsFailsTheJob) {
  printerSetTarget("|exit 3");
  EXPECT_EQ(printJob("X\r\n"), -1);
}

TEST_F(PrinterTest, ACommandThatClosedItsInputIsGoneForGood) {
  const fs::path flag = root / "closed";
  printerSetTarget(("|exec 0<&-; touch '" + flag.string() + "'").c_str());
  ASSERT_EQ(biosPrinterStatus(), kPrinterNotBusy | kPrinterSelected);
  for (int i = 0; i < 500 && !fs::exists(flag); ++i) {
    usleep(10000);
  }
  ASSERT_TRUE(fs::exists(flag));
  uint16_t written = 0;
  ASSERT_EQ(printerWrite("X\r\n", 3, &written), 0);  // held, not yet handed over
  EXPECT_EQ(printerFlush(), kDosGeneralFailure);
  // No retry can help: no "not ready" for the program to wait on.
  EXPECT_EQ(printerWrite("Y", 1, &written), kDosGeneralFailure);
  EXPECT_EQ(written, 0);
  EXPECT_TRUE(criticalCodes.empty());
  EXPECT_EQ(endJob(), -1);
  // The next job starts afresh.
  printerSetTarget((root / "out").c_str());
  EXPECT_EQ(printJob("Z"), 0);
  EXPECT_EQ(get(root / "out"), "Z");
}

// A FIFO whose reader has gone: the write fails with EPIPE, which ends the
// job as failed, instead of SIGPIPE ending the program.
TEST_F(PrinterTest, AFifoWhoseReaderWentAwayFailsTheJob) {
  const fs::path fifo = root / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  printerSetTarget(fifo.c_str());
  ASSERT_EQ(biosPrinterStatus(), kPrinterNotBusy | kPrinterSelected);
  close(reader);
  uint16_t written = 0;
  ASSERT_EQ(printerWrite("X\r\n", 3, &written), 0);
  EXPECT_EQ(printerFlush(), kDosGeneralFailure);
  EXPECT_TRUE(criticalCodes.empty());
  EXPECT_EQ(endJob(), -1);
}

// A command is given the time it is told to end, then it can be ended with
// everything it started.
TEST_F(PrinterTest, ACommandThatRunsOnIsPendingUntilItIsStopped) {
  const fs::path pids = root / "pids";
  printerSetTarget(("|echo $$ > '" + pids.string() + "'; sleep 30").c_str());
  ASSERT_EQ(biosPrinterStatus(), kPrinterNotBusy | kPrinterSelected);
  for (int i = 0; i < 500 && get(pids).empty(); ++i) {
    usleep(10000);
  }
  EXPECT_EQ(printerEndJob(20000), kPrinterEndPending);
  EXPECT_TRUE(printerJobOpen());
  printerStopJob();
  EXPECT_FALSE(printerJobOpen());
  int group = 0;
  std::ifstream(pids) >> group;
  ASSERT_GT(group, 0);
  EXPECT_NE(kill(group, 0), 0);  // ended and reaped
  // Nothing is left to end for the next job.
  printerSetTarget((root / "out").c_str());
  EXPECT_EQ(printJob("Z"), 0);
}

TEST_F(PrinterTest, OptionsChooseTargetAndCharset) {
  // Values inherited from the environment could otherwise stand in for options a case leaves out.
  unsetenv("PQD_PRINTER");
  unsetenv("PQD_PRINTER_CHARSET");
  struct Case {
    std::vector<std::string> args;
    std::string printer, charset;
    bool error;
  } cases[] = {
      {{"--printer", "|lpr -P desk"}, "|lpr -P desk", "", false},
      {{"--printer", "/dev/usb/lp0", "--printer-charset", "utf8"}, "/dev/usb/lp0", "utf8", false},
      {{"--printer-charset", "raw"}, "", "raw", false},
      {{"--printer-charset", "latin1"}, "", "latin1", true},
      {{"--printer", "|"}, "|", "", true},
  };
  for (const Case &c : cases) {
    std::vector<char *> argv = {const_cast<char *>("pqdtool")};
    for (const std::string &a : c.args) {
      // argv borrows the characters of c.args, which outlive the parse call.
      argv.push_back(const_cast<char *>(a.c_str()));
    }
    HostOptions options = parseHostOptions(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(options.printer, c.printer);
    // A rejected value is still stored: latin1 sets the error and remains readable in
    // printerCharset.
    EXPECT_EQ(options.printerCharset, c.charset);
    EXPECT_EQ(!options.error.empty(), c.error) << options.error;
  }
  EXPECT_EQ(defaultPrinterTarget(false, true), "|lpr");
  EXPECT_EQ(defaultPrinterTarget(false, false), "");
  EXPECT_EQ(defaultPrinterTarget(true, true), "");
  EXPECT_TRUE(printerCommandOnPath("sh"));
  EXPECT_FALSE(printerCommandOnPath("no-such-command-pqd"));
}

}  // namespace
