#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// How long a lone ESC byte waits for the rest of an escape sequence.  The
// terminal sends a sequence in one piece, so a short wait tells them apart.
constexpr int kEscapeWaitMs = 100;

struct ConsoleState {
  bool raw = false;
  bool hooksInstalled = false;
  termios saved = {};
  int pending = -1;  // a byte read ahead while looking for a sequence
};
ConsoleState console;

void restoreTerminal() {
  if (console.raw) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &console.saved);
    console.raw = false;
  }
}

void restoreAtExit() { restoreTerminal(); }

// A signal must not leave the user's shell without echo: put the terminal
// back, then die of the signal as if we had not caught it.
void restoreOnSignal(int number) {
  if (console.raw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &console.saved);
  }
  signal(number, SIG_DFL);
  raise(number);
}

void installRestoreHooks() {
  if (console.hooksInstalled) {
    return;
  }
  console.hooksInstalled = true;
  std::atexit(restoreAtExit);
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction action = {};
    action.sa_handler = restoreOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
  }
}

// -1 at end of input or on a read error.
int readByte() {
  if (console.pending >= 0) {
    int byte = console.pending;
    console.pending = -1;
    return byte;
  }
  for (;;) {
    unsigned char byte = 0;
    ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) {
      return byte;
    }
    if (got < 0 && errno == EINTR) {
      continue;
    }
    return -1;
  }
}

// The next byte if one follows at once; -1 when the terminal sent no more.
int readFollowingByte() {
  if (console.pending >= 0) {
    return readByte();
  }
  pollfd fd = {STDIN_FILENO, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&fd, 1, kEscapeWaitMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) {
    return -1;
  }
  return readByte();
}

struct ScanPlace {
  uint8_t scanCode;
  bool shifted;
};

// Scan codes of the US layout, as the BIOS reports them with each character.
ScanPlace scanCodeOf(int c) {
  static const char *const kRows[][2] = {
      {"1234567890-=", "!@#$%^&*()_+"},
      {"qwertyuiop[]", "QWERTYUIOP{}"},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~"},
      {"zxcvbnm,./", "ZXCVBNM<>?"},
  };
  static const uint8_t kRowStart[] = {0x02, 0x10, 0x1E, 0x2C};
  if (c == ' ') {
    return {0x39, false};
  }
  if (c == '\\' || c == '|') {
    return {0x2B, c == '|'};
  }
  for (int row = 0; row < 4; ++row) {
    for (int shift = 0; shift < 2; ++shift) {
      const char *found = std::strchr(kRows[row][shift], c);
      if (c != 0 && found != nullptr) {
        return {static_cast<uint8_t>(kRowStart[row] + (found - kRows[row][shift])), shift == 1};
      }
    }
  }
  return {0, false};
}

BiosKeystroke extendedKey(uint8_t scanCode, uint8_t shiftState) { return BiosKeystroke{0, scanCode, shiftState}; }

// The modifier parameter of xterm sequences (ESC [ 1 ; m X): 2 Shift, 5 Ctrl ...
uint8_t shiftFromModifier(int modifier) {
  if (modifier < 2) {
    return 0;
  }
  int bits = modifier - 1;
  uint8_t state = 0;
  if (bits & 1) {
    state |= kShiftLeft;
  }
  if (bits & 2) {
    state |= kShiftAlt;
  }
  if (bits & 4) {
    state |= kShiftCtrl;
  }
  return state;
}

uint8_t scanOfFinal(int final) {
  switch (final) {
    case 'A': return 0x48;
    case 'B': return 0x50;
    case 'C': return 0x4D;
    case 'D': return 0x4B;
    case 'H': return 0x47;
    case 'F': return 0x4F;
    case 'P': return 0x3B;
    case 'Q': return 0x3C;
    case 'R': return 0x3D;
    case 'S': return 0x3E;
    default: return 0;
  }
}

// ESC [ n ~ keys.
uint8_t scanOfTilde(int number) {
  switch (number) {
    case 1: case 7: return 0x47;   // Home
    case 2: return 0x52;           // Ins
    case 3: return 0x53;           // Del
    case 4: case 8: return 0x4F;   // End
    case 5: return 0x49;           // PgUp
    case 6: return 0x51;           // PgDn
    case 11: return 0x3B;          // F1 ... F5
    case 12: return 0x3C;
    case 13: return 0x3D;
    case 14: return 0x3E;
    case 15: return 0x3F;
    case 17: return 0x40;          // F6 ... F10
    case 18: return 0x41;
    case 19: return 0x42;
    case 20: return 0x43;
    case 21: return 0x44;
    default: return 0;
  }
}

// Function keys with Shift give their own scan codes (54h.. for F1..F10).
uint8_t applyShiftToScan(uint8_t scanCode, uint8_t shiftState) {
  if ((shiftState & (kShiftLeft | kShiftRight)) != 0 && scanCode >= 0x3B && scanCode <= 0x44) {
    return static_cast<uint8_t>(scanCode - 0x3B + 0x54);
  }
  return scanCode;
}

// After ESC: a CSI (ESC [) or SS3 (ESC O) sequence, or a lone Esc key.
// An unknown sequence gives scan code 0, which the program ignores.
BiosKeystroke readEscape() {
  const BiosKeystroke esc = {0x1B, 0x01, 0};
  int introducer = readFollowingByte();
  if (introducer < 0) {
    return esc;
  }
  if (introducer != '[' && introducer != 'O') {
    // Alt+key in most terminals; the key itself follows as a key of its own.
    console.pending = introducer;
    return esc;
  }
  int params[4] = {0, 0, 0, 0};
  int count = 0;
  int final = -1;
  for (int guard = 0; guard < 16; ++guard) {
    int byte = readFollowingByte();
    if (byte < 0) {
      break;
    }
    if (byte >= '0' && byte <= '9') {
      if (count == 0) {
        count = 1;
      }
      params[count - 1] = params[count - 1] * 10 + (byte - '0');
      continue;
    }
    if (byte == ';') {
      if (count == 0) {
        count = 1;
      }
      if (count < 4) {
        ++count;
      }
      continue;
    }
    final = byte;
    break;
  }
  if (final < 0) {
    return extendedKey(0, 0);
  }
  uint8_t shift = shiftFromModifier(count >= 2 ? params[1] : 0);
  uint8_t scan = final == '~' ? scanOfTilde(params[0]) : scanOfFinal(final);
  return extendedKey(applyShiftToScan(scan, shift), shift);
}

// A UTF-8 sequence of the terminal into the PC character of the code page in use.
BiosKeystroke readUtf8(int lead) {
  int extra = 0;
  uint32_t codePoint = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    codePoint = lead & 0x07;
  } else {
    return extendedKey(0, 0);
  }
  for (int i = 0; i < extra; ++i) {
    int byte = readFollowingByte();
    if (byte < 0 || (byte & 0xC0) != 0x80) {
      if (byte >= 0) {
        console.pending = byte;
      }
      return extendedKey(0, 0);
    }
    codePoint = (codePoint << 6) | static_cast<uint32_t>(byte & 0x3F);
  }
  uint8_t character = unicodeToCodePage(codePoint, keyboardCharacterCode());
  return BiosKeystroke{character, 0, 0};
}

}  // namespace

void consoleWrite(const char *text) { std::fputs(text, stdout); }

void consoleWriteBytes(const char *bytes, int count) {
  if (count > 0) {
    std::fwrite(bytes, 1, static_cast<size_t>(count), stdout);
  }
}

void consoleFlush() { std::fflush(stdout); }

void consoleBeginRaw() {
  installRestoreHooks();
  if (console.raw || !isatty(STDIN_FILENO)) {
    return;
  }
  if (tcgetattr(STDIN_FILENO, &console.saved) != 0) {
    return;
  }
  termios raw = console.saved;
  // Keys one by one, unechoed and untranslated (Enter stays CR).  Output
  // processing and the signal keys stay as they were, so Ctrl+C still ends
  // the program with the terminal put back.
  raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT | PARMRK));
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
    console.raw = true;
  }
}

void consoleEndRaw() {
  consoleFlush();
  restoreTerminal();
}

bool consoleReadKey(BiosKeystroke *key) {
  consoleFlush();
  int byte = readByte();
  if (byte < 0) {
    return false;
  }
  if (byte == 0x1B) {
    *key = readEscape();
    return true;
  }
  switch (byte) {
    case '\r':
    case '\n':
      *key = {0x0D, 0x1C, 0};
      return true;
    case '\t':
      *key = {0x09, 0x0F, 0};
      return true;
    case 0x7F:
    case 0x08:
      *key = {0x08, 0x0E, 0};
      return true;
    case 0x00:
      *key = {0x00, 0x03, kShiftCtrl};  // Ctrl+2, as the BIOS reports it
      return true;
    default:
      break;
  }
  if (byte < 0x20) {
    // Ctrl+letter: the BIOS gives the control character with the letter's scan code.
    ScanPlace place = scanCodeOf(byte + 0x60);
    *key = {static_cast<uint8_t>(byte), place.scanCode, kShiftCtrl};
    return true;
  }
  if (byte < 0x7F) {
    ScanPlace place = scanCodeOf(byte);
    *key = {static_cast<uint8_t>(byte), place.scanCode, static_cast<uint8_t>(place.shifted ? kShiftLeft : 0)};
    return true;
  }
  *key = readUtf8(byte);
  return true;
}
