// Terminal bytes into BIOS keystrokes, read from a pipe put in place of stdin.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace {

// Feeds `bytes` to consoleReadKey and returns every keystroke up to the end of input.
std::vector<BiosKeystroke> keysFrom(const std::string &bytes) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  // Everything is written before anything is read. That works in one thread because the short
  // inputs fit in the pipe's buffer.
  EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // The write end must be closed before reading, or the reader would wait for more bytes instead
  // of seeing the end of input.
  close(fds[1]);
  int savedStdin = dup(STDIN_FILENO);
  dup2(fds[0], STDIN_FILENO);
  close(fds[0]);
  std::vector<BiosKeystroke> keys;
  BiosKeystroke key = {};
  // The limit of 32 keeps a reader that never reports the end from looping forever; the longest
  // case gives ten keys.
  while (keys.size() < 32 && consoleReadKey(&key)) {
    keys.push_back(key);
  }
  // Puts the real stdin back, which also drops the last descriptor of the pipe's read end.
  dup2(savedStdin, STDIN_FILENO);
  close(savedStdin);
  return keys;
}

struct KeyCase {
  const char *what;
  std::string bytes;
  std::vector<BiosKeystroke> keys;
};

TEST(ConsoleTest, TerminalBytesBecomeBiosKeystrokes) {
  constexpr uint8_t kNone = 0;
  // Each expected key is character, scan code and shift state. Esc is a key of its own unless a
  // sequence follows; an unknown sequence is consumed whole and yields one keystroke of zeros, so
  // the x after it still arrives. The literal for Esc then 1 is split because the hex escape would
  // otherwise take the 1 as another digit. The UTF-8 pair C3 A9 becomes the single code page 437
  // byte 0x82.
  const KeyCase cases[] = {
      {"cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D",
       {{0, 0x48, kNone}, {0, 0x50, kNone}, {0, 0x4D, kNone}, {0, 0x4B, kNone}}},
      {"application cursor keys", "\x1bOA\x1bOB", {{0, 0x48, kNone}, {0, 0x50, kNone}}},
      {"lone Esc at the end", "\x1b", {{0x1B, 0x01, kNone}}},
      {"Esc then a key", "\x1b" "1", {{0x1B, 0x01, kNone}, {'1', 0x02, kNone}}},
      {"digits", "1234567890",
       {{'1', 0x02, kNone}, {'2', 0x03, kNone}, {'3', 0x04, kNone}, {'4', 0x05, kNone}, {'5', 0x06, kNone},
        {'6', 0x07, kNone}, {'7', 0x08, kNone}, {'8', 0x09, kNone}, {'9', 0x0A, kNone}, {'0', 0x0B, kNone}}},
      {"Enter as CR or LF", "\r\n", {{0x0D, 0x1C, kNone}, {0x0D, 0x1C, kNone}}},
      {"letters and shift", "aZ ", {{'a', 0x1E, kNone}, {'Z', 0x2C, kShiftLeft}, {' ', 0x39, kNone}}},
      {"Backspace and Tab", "\x7f\t", {{0x08, 0x0E, kNone}, {0x09, 0x0F, kNone}}},
      {"Ctrl+E", "\x05", {{0x05, 0x12, kShiftCtrl}}},
      {"editing keys", "\x1b[2~\x1b[3~\x1b[H\x1b[F\x1b[5~\x1b[6~",
       {{0, 0x52, kNone}, {0, 0x53, kNone}, {0, 0x47, kNone}, {0, 0x4F, kNone}, {0, 0x49, kNone},
        {0, 0x51, kNone}}},
      {"function keys", "\x1bOP\x1b[15~\x1b[21~", {{0, 0x3B, kNone}, {0, 0x3F, kNone}, {0, 0x44, kNone}}},
      {"Shift+Up and Shift+F1", "\x1b[1;2A\x1b[1;2P", {{0, 0x48, kShiftLeft}, {0, 0x54, kShiftLeft}}},
      {"unknown sequence is no key", "\x1b[99~x", {{0, 0, kNone}, {'x', 0x2D, kNone}}},
      {"typed accented letter", "\xc3\xa9", {{0x82, 0, kNone}}},
      {"nothing", "", {}},
  };
  keyboardSetCharacterCode(1);
  for (const KeyCase &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BiosKeystroke> keys = keysFrom(c.bytes);
    // Stops here on a wrong count, since the loop below indexes both lists.
    ASSERT_EQ(keys.size(), c.keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].character, c.keys[i].character) << "key " << i;
      EXPECT_EQ(keys[i].scanCode, c.keys[i].scanCode) << "key " << i;
      EXPECT_EQ(keys[i].shiftState, c.keys[i].shiftState) << "key " << i;
    }
  }
}

}  // namespace
