// The settings file PQD@SYS as both programs read and write it, through the
// DOS file layer on a temporary data directory, and the critical-error
// set-up that both programs share.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "frame/critical.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/vectors.h"

namespace {

// Thrown by the exit hook below, so a test can catch the end of the program and look at the exit
// code while the test process keeps running.
struct ProgramEnded {
  int exitCode;
};
// Must throw rather than return: the throw unwinds out of the code that asked to exit and lands in
// the test's own catch.
void throwOnExit(int exitCode) { throw ProgramEnded{exitCode}; }

// Five words as the installer writes them, then any tail of the secret area.
std::string settingsBytes(int mouse, int port, int keys, int frame, int code, const std::string &tail = "") {
  std::string bytes;
  // Each word goes out low byte first, so 0x0702 becomes 02 07. The five words always give ten
  // bytes, and cases that need a shorter file cut the result with substr.
  for (int word : {mouse, port, keys, frame, code}) {
    bytes.push_back(static_cast<char>(word & 0xFF));
    bytes.push_back(static_cast<char>((word >> 8) & 0xFF));
  }
  return bytes + tail;
}

// A scramble key and a password record behind the settings.
const std::string kPasswordTail("\x5A\x00\x04\x00\x91\x92\x93\x94", 8);

// Gives each test its own empty data directory and freshly reset DOS, vector, keyboard, message
// and settings state, with the critical-error handling already installed.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's in place, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/pqd-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    resetDos();
    resetVectors();
    resetKeyboard();
    resetMessages();
    resetSystemSettings();
    hostInstall(nullptr);
    dosSetDataDirectory(directory_.c_str());
    // The interrupt 24h handler stores the code it is raised with, and 0 is one such code, so -1
    // stands for none yet.
    criticalErrorCode = -1;
    installCriticalErrorHandling();
  }
  void TearDown() override {
    // Pairs with the install in SetUp. A test that restores the handling itself installs it again
    // before it ends.
    restoreCriticalErrorHandling();
    // Takes out a hook a test may have set, so that throwOnExit cannot throw where no test is
    // there to catch it.
    hostSetExitHook(nullptr);
    resetDos();
    resetSystemSettings();
    std::error_code ignored;
    // With an error_code argument remove_all reports a failure instead of throwing out of
    // TearDown.
    std::filesystem::remove_all(directory_, ignored);
  }

  void writeFile(const std::string &bytes) const {
    // Replaces any earlier content. The temporary stream is closed at the end of the statement, so
    // the bytes are in the file before the code under test opens it.
    std::ofstream(directory_ + "/PQD@SYS", std::ios::binary) << bytes;
  }
  // A missing file gives nullopt and an empty one an empty string, so comparisons can tell the two
  // apart.
  std::optional<std::string> readFile() const {
    std::ifstream in(directory_ + "/PQD@SYS", std::ios::binary);
    if (!in) {
      return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Old faults are dropped first, and nullptr then leaves none. A fault names the file, the
  // operation, which call of it fails and the error: "PQD@SYS:read:3:31" makes the third read
  // fail.
  void addFaults(const char *faults) const {
    dosClearFaults();
    if (faults != nullptr) {
      ASSERT_EQ(dosAddFaults(faults), 0) << faults;
    }
  }

  std::string directory_;
};

// One file with two expected results, since the readers treat the same words differently. Words 4,
// 1, 2, 1, 1 give the tool 0, 1, 0, 1, 1, while the installer keeps all five as they are.
struct ReadCase {
  const char *what;
  std::optional<std::string> file;
  const char *faults;
  SystemSettings tool;         // mouse in use, port, key display, time frame, code
  InstallerChoices installer;  // mouse type, port, key display, time frame, code
};

using Words = std::array<int, 5>;
// Both overloads list the fields in the order of the words in the file, so that a single
// comparison covers all five.
Words valuesOf(const SystemSettings &s) {
  return {s.mouseInUse, s.communicationPort, s.functionKeyDisplay, s.scheduleTimeFrame, s.characterCode};
}
Words valuesOf(const InstallerChoices &c) {
  return {c.mouseType, c.communicationPort, c.functionKeyDisplay, c.scheduleTimeFrame, c.characterCode};
}

// The tool turns mouse types 1 to 3 into 1 and others into 0, shows the key bar only for 1, and
// takes the remaining low bytes unchecked. The installer puts 1 for a value out of range, so 9, 3,
// 3, 5, 6 becomes all ones. A word that is cut or cannot be read keeps its default, as do those
// behind it: the bytes 03 00 02 yield only the mouse word.
TEST_F(SettingsTest, BothReadersDeriveTheirValuesFromTheFile) {
  const ReadCase cases[] = {
      {"missing file", std::nullopt, nullptr, {0, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
      {"empty file", std::string(), nullptr, {0, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
      {"exactly ten bytes", settingsBytes(2, 2, 1, 3, 5), nullptr, {1, 2, 1, 3, 5}, {2, 2, 1, 3, 5}},
      {"password record behind", settingsBytes(3, 1, 1, 4, 2, kPasswordTail), nullptr, {1, 1, 1, 4, 2},
       {3, 1, 1, 4, 2}},
      {"no mouse and no key bar", settingsBytes(4, 1, 2, 1, 1), nullptr, {0, 1, 0, 1, 1}, {4, 1, 2, 1, 1}},
      {"out of range", settingsBytes(9, 3, 3, 5, 6), nullptr, {0, 3, 0, 5, 6}, {1, 1, 1, 1, 1}},
      {"zeros", settingsBytes(0, 0, 0, 0, 0), nullptr, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}},
      {"character code 0", settingsBytes(1, 1, 1, 1, 0), nullptr, {1, 1, 1, 1, 0}, {1, 1, 1, 1, 1}},
      {"high bytes ignored", settingsBytes(0x0102, 0x0702, 0x0101, 0xFF04, 0x0105), nullptr, {1, 2, 1, 4, 5},
       {2, 2, 1, 4, 5}},
      {"one word and a half", settingsBytes(3, 2, 2, 2, 2).substr(0, 3), nullptr, {1, 1, 1, 1, 1},
       {3, 1, 1, 1, 1}},
      {"three words", settingsBytes(2, 2, 2, 4, 4).substr(0, 6), nullptr, {1, 2, 0, 1, 1}, {2, 2, 2, 1, 1}},
      {"seek fails", settingsBytes(2, 2, 2, 4, 4), "PQD@SYS:seek:1:31", {0, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
      {"third read fails", settingsBytes(2, 2, 2, 4, 4), "PQD@SYS:read:3:31", {1, 2, 1, 1, 1}, {2, 2, 1, 1, 1}},
      {"drive not ready", settingsBytes(2, 2, 2, 4, 4), "PQD@SYS:open:1:notready", {0, 1, 1, 1, 1},
       {1, 1, 1, 1, 1}},
  };
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.what);
    // The previous row's file must go, or a row without a file would read that one.
    std::filesystem::remove(directory_ + "/PQD@SYS");
    if (c.file) {
      writeFile(*c.file);
    }
    resetSystemSettings();
    addFaults(c.faults);
    readSettings();
    EXPECT_EQ(valuesOf(systemSettings), valuesOf(c.tool));
    EXPECT_EQ(lastErrorBoxShown, -1);

    // Set anew so that the counts start again and the same fault strikes the second reader too.
    addFaults(c.faults);
    // No row expects a 7, so a field the reader fails to set shows up.
    InstallerChoices choices{7, 7, 7, 7, 7};
    readInstallerSettings(&choices);
    EXPECT_EQ(valuesOf(choices), valuesOf(c.installer));
    EXPECT_EQ(dosOpenHandleCount(), 0);
    EXPECT_EQ(readFile(), c.file) << "reading never changes the file";
  }
}

// Unlike a missing file or a drive that is not ready, which both leave the defaults, a denied open
// ends the program with exit code 1.
TEST_F(SettingsTest, RefusedSettingsFileEndsTheProgramWithOpenError) {
  writeFile(settingsBytes(2, 2, 2, 4, 4));
  addFaults("PQD@SYS:open:1:denied");
  hostSetExitHook(throwOnExit);
  testing::internal::CaptureStdout();
  // Stays -1 if readSettings returns without asking to exit, which fails the check below.
  int exitCode = -1;
  try {
    readSettings();
  } catch (const ProgramEnded &ended) {
    exitCode = ended.exitCode;
  }
  std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(console.find("OPEN ERROR !"), std::string::npos) << console;
  // The parentheses keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(valuesOf(systemSettings), (Words{0, 1, 1, 1, 1}));
}

struct WriteCase {
  const char *what;
  std::optional<std::string> before;
  InstallerChoices choices;
  std::string after;
};

TEST_F(SettingsTest, InstallerWritesTheFiveWordsAndKeepsTheRest) {
  const WriteCase cases[] = {
      {"new file", std::nullopt, {1, 1, 1, 1, 1}, settingsBytes(1, 1, 1, 1, 1)},
      {"ten bytes replaced", settingsBytes(2, 2, 2, 2, 2), {4, 1, 1, 3, 5}, settingsBytes(4, 1, 1, 3, 5)},
      {"password record kept", settingsBytes(1, 1, 1, 1, 1, kPasswordTail), {3, 2, 2, 4, 4},
       settingsBytes(3, 2, 2, 4, 4, kPasswordTail)},
      {"short file grows to ten bytes", std::string("\x02\x00\x02", 3), {2, 1, 1, 1, 1},
       settingsBytes(2, 1, 1, 1, 1)},
  };
  for (const WriteCase &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(directory_ + "/PQD@SYS");
    if (c.before) {
      writeFile(*c.before);
    }
    // A null pointer means success; a failure returns the text to show.
    EXPECT_EQ(writeInstallerSettings(c.choices), nullptr);
    EXPECT_EQ(readFile(), c.after);
    EXPECT_EQ(dosOpenHandleCount(), 0);
  }
  // An open that misses the file that is there creates nothing over it: the
  // password record stays.
  writeFile(settingsBytes(1, 1, 1, 1, 1, kPasswordTail));
  addFaults("PQD@SYS:open:1:notfound");
  EXPECT_EQ(writeInstallerSettings({3, 2, 2, 4, 4}), nullptr);
  EXPECT_EQ(readFile(), settingsBytes(3, 2, 2, 4, 4, kPasswordTail));
}

struct WriteFailureCase {
  const char *what;
  std::optional<std::string> before;
  const char *faults;
  const char *text;
  std::optional<std::string> after;
};

// A new file whose first write fails is removed again, while an existing one stays with whatever
// was written before the failure. When the third write fails, the first two words are already 1
// and 1 and the old 1, 3, 3 follow.
TEST_F(SettingsTest, InstallerWriteFailuresGiveTheirTexts) {
  const std::string existing = settingsBytes(2, 2, 1, 3, 3, kPasswordTail);
  // Differs from the existing file in all five words, so each word that was or was not written can
  // be seen.
  const InstallerChoices choices{1, 1, 2, 4, 5};
  std::string halfWritten = existing;  // the short write stored one byte of the first word
  // The word changes from 2 to 1 and its high byte is 0 either way, so only this byte differs.
  halfWritten[0] = 1;
  const WriteFailureCase cases[] = {
      {"short first write of a new file", std::nullopt, "PQD@SYS:write:1:full", "DISK FULL !!          ",
       std::nullopt},
      // The file holds the secret area's key and password: it is not deleted.
      {"short first write of an existing file", existing, "PQD@SYS:write:1:full", "DISK FULL !!          ",
       halfWritten},
      {"write-protected disk", existing, "PQD@SYS:write:1:wp", "WRITE PROTECT ERROR !!", existing},
      {"write error", existing, "PQD@SYS:write:1:31", "WRITE ERROR !!        ", existing},
      {"later word fails", existing, "PQD@SYS:write:3:31", "WRITE ERROR !!        ",
       settingsBytes(1, 1, 1, 3, 3, kPasswordTail)},
      {"drive not ready on write", existing, "PQD@SYS:write:1:notready", "NOT READY ERROR !!    ", existing},
      {"create on a write-protected disk", std::nullopt, "PQD@SYS:create:1:wp", "WRITE PROTECT ERROR !!",
       std::nullopt},
      {"create on a drive not ready", std::nullopt, "PQD@SYS:create:1:notready", "NOT READY ERROR !!    ",
       std::nullopt},
      {"create refused", std::nullopt, "PQD@SYS:create:1:denied", "OPEN ERROR !!         ", std::nullopt},
      {"read-only file", existing, "PQD@SYS:open:1:denied", "OPEN ERROR !!         ", existing},
  };
  for (const WriteFailureCase &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(directory_ + "/PQD@SYS");
    if (c.before) {
      writeFile(*c.before);
    }
    addFaults(c.faults);
    const char *text = writeInstallerSettings(choices);
    ASSERT_NE(text, nullptr);
    // The comparison includes the trailing blanks, which pad each text to 22 characters.
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(readFile(), c.after);
    EXPECT_EQ(dosOpenHandleCount(), 0);
  }
}

// Only its address matters: it marks the vectors that were in place before the install.
void previousHandler(int) {}

TEST_F(SettingsTest, CriticalErrorHandlingIsInstalledAndPutBack) {
  // SetUp has already installed the handling. It is undone first so that the next install saves
  // the values set here.
  restoreCriticalErrorHandling();
  setLowMemoryByte(0x500, 0x41);
  setInterruptVector(0x06, InterruptVector{previousHandler});
  setInterruptVector(0x24, InterruptVector{previousHandler});

  installCriticalErrorHandling();
  // The install sets bit 0x20 of this byte: 0x41 becomes 0x61.
  EXPECT_EQ(lowMemoryByte(0x500), 0x61);
  EXPECT_NE(getInterruptVector(0x06).handler, previousHandler);
  EXPECT_NE(getInterruptVector(0x06).handler, nullptr);
  raiseInterrupt(0x06, 0);  // does nothing
  criticalErrorCode = -1;
  raiseInterrupt(0x24, 2);
  EXPECT_EQ(criticalErrorCode, 2);
  raiseInterrupt(0x24, 0);
  EXPECT_EQ(criticalErrorCode, 0);

  restoreCriticalErrorHandling();
  EXPECT_EQ(lowMemoryByte(0x500), 0x41);
  EXPECT_EQ(getInterruptVector(0x06).handler, previousHandler);
  EXPECT_EQ(getInterruptVector(0x24).handler, previousHandler);
  // A second restore (an error exit after the normal one) changes nothing.
  restoreCriticalErrorHandling();
  EXPECT_EQ(getInterruptVector(0x24).handler, previousHandler);
  // Gives the restore in TearDown an install to undo, as after any other test.
  installCriticalErrorHandling();
}

}  // namespace
