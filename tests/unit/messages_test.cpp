// The disk error rule: which message the user sees for each failed file call,
// driven through the DOS layer's fault injection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "frame/critical.h"
#include "frame/frame_state.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "host/headless/screen_text.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/vectors.h"
#include "platform/video.h"
#include "screen/graphics.h"
#include "screen/input.h"

namespace {

// Each test gets its own temporary directory as the DOS data directory. The vectors are reset
// before installCriticalErrorHandling, so that it finds the table in its starting state.
class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pqd-messages-XXXXXX";
    directory_ = mkdtemp(pattern);
    resetDos();
    resetVectors();
    resetVideo();
    resetKeyboard();
    resetInput();
    resetGraphics();
    resetFrameState();
    resetSystemSettings();
    resetMessages();
    dosSetDataDirectory(directory_.c_str());
    installCriticalErrorHandling();
    enterGraphicsMode();
    installScreenFont();
  }
  void TearDown() override {
    dosClearFaults();
    dosCloseAll();
    std::filesystem::remove_all(directory_);
  }
  std::string directory_;
};

// Two tests run over each row: one makes the file call fail and checks the box number, the other
// opens that box directly and checks its text. The kind tells reportDiskError what was attempted:
// the same kDosGeneralFailure gives box 3 for a read and box 4 for a write.
struct DiskErrorCase {
  const char *name;
  int operation;
  int fault;
  int kind;
  int expectedBox;
  const char *expectedText;
};

class DiskErrorTable : public MessagesTest, public ::testing::WithParamInterface<DiskErrorCase> {};

// Runs the one file call of the case with the fault armed and reports its
// outcome as the program does.
int failingCall(int operation) {
  int handle = -1;
  uint16_t count = 0;
  char buffer[8] = "ABCDEFG";
  // A value of -1 stands for no critical error; a code left by an earlier call could otherwise
  // decide the message.
  criticalErrorCode = -1;
  if (operation == kDosOpCreate) {
    return dosCreate("TEST.DAT", kDosNormalAttribute, &handle);
  }
  if (operation == kDosOpOpen) {
    return dosOpen("TEST.DAT", kDosReadWrite, &handle);
  }
  dosCreate("TEST.DAT", kDosNormalAttribute, &handle);
  criticalErrorCode = -1;
  int error = operation == kDosOpRead ? dosRead(handle, buffer, 8, &count) : dosWrite(handle, buffer, 8, &count);
  // DOS reports a full disk as a write without an error but with a smaller count. That becomes -1
  // here, and the ShortWrite row expects box 7 for it.
  if (error == 0 && operation == kDosOpWrite && count < 8) {
    error = -1;
  }
  dosClose(handle);
  return error;
}

TEST_P(DiskErrorTable, ShowsItsMessageAndFails) {
  const DiskErrorCase &c = GetParam();
  // The file exists before the call except in the open cases. The fault is armed only after this
  // create, which in CreateWriteProtected could otherwise meet the fault meant for the call under
  // test.
  if (c.operation != kDosOpOpen) {
    int handle;
    dosCreate("TEST.DAT", kDosNormalAttribute, &handle);
    dosClose(handle);
  }
  dosAddFault("TEST.DAT", c.operation, 1, c.fault, false);
  int error = failingCall(c.operation);
  // Queued in advance, since the box waits for Esc before reportDiskError returns; the empty queue
  // afterwards shows that the key was read.
  keyboardPush(BiosKeystroke{0x1B, 0x01, 0});
  EXPECT_EQ(reportDiskError(error, c.kind), -1);
  EXPECT_EQ(lastErrorBoxShown, c.expectedBox);
  EXPECT_TRUE(keyboardEmpty()) << "the box did not wait for Esc";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DiskErrorTable,
    ::testing::Values(
        DiskErrorCase{"OpenNotFound", kDosOpOpen, kDosFileNotFound, kDiskOpen, 8, "Invalid drive or file name."},
        DiskErrorCase{"OpenPathNotFound", kDosOpOpen, kDosPathNotFound, kDiskOpen, 8, "Invalid drive or file name."},
        DiskErrorCase{"OpenNotReady", kDosOpOpen, kFaultNotReady, kDiskOpen, 1, "NOT READY ERROR !!"},
        DiskErrorCase{"CreateWriteProtected", kDosOpCreate, kFaultWriteProtect, kDiskOpen, 2,
                      "WRITE PROTECT ERROR !!"},
        DiskErrorCase{"ReadError", kDosOpRead, kDosGeneralFailure, kDiskRead, 3, "READ ERROR !!"},
        DiskErrorCase{"ShortWrite", kDosOpWrite, kFaultShortWrite, kDiskWrite, 7, "DISK FULL !!"},
        DiskErrorCase{"WriteError", kDosOpWrite, kDosGeneralFailure, kDiskWrite, 4, "WRITE ERROR !!"},
        DiskErrorCase{"WriteProtectedWriteReportsSuccess", kDosOpWrite, kFaultWriteProtect, kDiskWrite, 2,
                      "WRITE PROTECT ERROR !!"}),
    [](const ::testing::TestParamInfo<DiskErrorCase> &param) { return std::string(param.param.name); });

// A host that reads the message row the first time the box waits, then
// answers Esc.
std::string rowSeenWhileWaiting;
// HostOps takes plain function pointers, so the row travels through a global. Once Esc is pushed
// the queue is no longer empty, which keeps another idle call from capturing again before the key
// is read.
void captureThenEsc(bool idle) {
  if (idle && keyboardEmpty()) {
    rowSeenWhileWaiting = decodeScreenLine(6);
    keyboardPush(BiosKeystroke{0x1B, 0x01, 0});
  }
}
const HostOps kCaptureHost = {captureThenEsc, nullptr, nullptr};

TEST_P(DiskErrorTable, UserSeesTheTextInTheBox) {
  const DiskErrorCase &c = GetParam();
  hostInstall(&kCaptureHost);
  showErrorBox(c.expectedBox);
  hostInstall(nullptr);
  EXPECT_EQ(rowSeenWhileWaiting.substr(36, std::string(c.expectedText).size()), c.expectedText);
  EXPECT_EQ(decodeScreenLine(6).substr(35, 31), std::string(31, ' ')) << "the row is cleared after Esc";
}

// Enter, the letter a and F1 come ahead of Esc. If one of them closed the box, the keys behind it
// would still be queued.
TEST_F(MessagesTest, ErrorBoxIgnoresEverythingButEsc) {
  for (BiosKeystroke key : {BiosKeystroke{0x0D, 0x1C, 0}, BiosKeystroke{'a', 0x1E, 0}, BiosKeystroke{0, 0x3B, 0},
                            BiosKeystroke{0x1B, 0x01, 0}}) {
    keyboardPush(key);
  }
  showErrorBox(3);
  EXPECT_TRUE(keyboardEmpty());
}

TEST_F(MessagesTest, SuccessWithoutCriticalErrorIsNoError) {
  criticalErrorCode = -1;
  EXPECT_EQ(reportDiskError(0, kDiskWrite), 0);
  EXPECT_EQ(lastErrorBoxShown, -1);
}

// EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run. Access
// denied on an open, with no critical error to explain it, gets no box: the program ends with 1.
TEST_F(MessagesTest, UnexplainedOpenFailureEndsTheProgram) {
  criticalErrorCode = -1;
  EXPECT_EXIT(reportDiskError(kDosAccessDenied, kDiskOpen), ::testing::ExitedWithCode(1), "");
}

// Carries the exit code out of fatalExit as an exception, so that the test process survives and
// can inspect the machine afterwards.
struct ProgramEnded {
  int exitCode;
};
void throwOnExit(int exitCode) { throw ProgramEnded{exitCode}; }
// Only the addresses of these two handlers matter: they let a check tell a vector that was put
// back from one that is still hooked.
void handlerAtStart(int) {}
void serialHandler(int) {}

// Every fatal code leaves the machine as start-up found it, prints exactly
// its text (no line end) and ends with 1; code 0 does nothing at all.
TEST_F(MessagesTest, FatalExitPutsBackWhatStartUpChangedAndPrintsItsText) {
  const std::pair<int, std::string> cases[] = {
      {1, ""},
      {2, "MEMORY ERROR !"},
      {3, "Change BUFFERS and FILES values in CONFIG.SYS file."},
      {4, "OPEN ERROR !"},
      {5, "WRITE PROTECT ERROR !"},
  };
  for (const auto &[code, text] : cases) {
    SCOPED_TRACE(code);
    // The machine before start-up, then start-up's changes.
    restoreCriticalErrorHandling();
    leaveGraphicsMode();
    // 0x41 has bit 0x20 clear, and that bit is set while critical error handling is installed.
    // Reading 0x41 again after the exit therefore shows that the byte was put back.
    setLowMemoryByte(0x500, 0x41);
    for (int vector : {0x06, 0x0B, 0x0C, 0x24}) {
      setInterruptVector(vector, InterruptVector{handlerAtStart});
    }
    // Copies vectors 0x0B and 0x0C while they still hold handlerAtStart; taken after the serial
    // hooks below, the copy would hold serialHandler instead.
    copyVectorsOut(0x0B, 2, frameState.serialVectorCopy);
    installCriticalErrorHandling();
    enterGraphicsMode();
    systemSettings.mouseInUse = 1;
    mouseHostSetPresent(true);
    ASSERT_EQ(mouseInit(), 0);
    mouseShowAt(-1, -1);
    // A transmission had hooked the serial interrupts.
    setInterruptVector(0x0B, InterruptVector{serialHandler});
    setInterruptVector(0x0C, InterruptVector{serialHandler});

    hostSetExitHook(throwOnExit);
    testing::internal::CaptureStdout();
    // Stays -1 if fatalExit returns without reaching the exit hook, which fails the check for 1.
    int exitCode = -1;
    try {
      fatalExit(code);
    } catch (const ProgramEnded &ended) {
      exitCode = ended.exitCode;
    }
    hostSetExitHook(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(biosGetVideoMode(), kVideoModeText);
    EXPECT_EQ(lowMemoryByte(0x500), 0x41);
    for (int vector : {0x06, 0x0B, 0x0C, 0x24}) {
      EXPECT_EQ(getInterruptVector(vector).handler, handlerAtStart) << vector;
    }
    EXPECT_EQ(input.mousePresent, 0);
    EXPECT_FALSE(mouseDriverCursorShown());
  }
  // Code 0 returns at once and changes nothing.
  installCriticalErrorHandling();
  enterGraphicsMode();
  testing::internal::CaptureStdout();
  fatalExit(0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(biosGetVideoMode(), kVideoModeEga);
  EXPECT_EQ(lowMemoryByte(0x500) & 0x20, 0x20);
  // The host's mouse setting is not among the resets in SetUp, so it is put back here.
  mouseHostSetPresent(false);
}

TEST_F(MessagesTest, NotFoundBoxReturnsTheTypedCharacter) {
  keyboardPush(BiosKeystroke{0x0D, 0x1C, 0});  // Enter does nothing here
  keyboardPush(BiosKeystroke{'k', 0x25, 0});
  frameState.currentMode = kModeTelephone;
  EXPECT_EQ(showNotFoundBox(1), 'k');
}

// The page is set because a function key's meaning depends on it: on page 2 F1 gives 0, while Esc
// gives 7. One key is pushed per call, so each result belongs to a single key.
TEST_F(MessagesTest, NotFoundBoxGivesModeChoiceAndClear) {
  frameState.currentMode = kModeTelephone;
  input.keyBarPage = 2;
  keyboardPush(BiosKeystroke{0, 0x3B, 0});  // F1 on page 2: CLEAR
  EXPECT_EQ(showNotFoundBox(2), 0);
  keyboardPush(BiosKeystroke{0x1B, 0x01, 0});
  EXPECT_EQ(showNotFoundBox(2), 7);
}

}  // namespace
