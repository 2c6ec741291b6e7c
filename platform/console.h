// The text console: standard output for the escape sequences and the fatal
// messages, and (for pqdinst) keys read from a raw terminal as BIOS keystrokes.
#pragma once
#include "platform/keyboard.h"

void consoleWrite(const char *text);
void consoleWriteBytes(const char *bytes, int count);
void consoleFlush();

// Raw terminal input.  consoleBeginRaw puts stdin into raw mode (when it is a
// terminal) and remembers the old state; consoleEndRaw puts it back and is
// also run at exit.  consoleReadKey waits for one key and maps it to the BIOS
// keystroke of a PC keyboard; false at end of input.
void consoleBeginRaw();
void consoleEndRaw();
bool consoleReadKey(BiosKeystroke *key);
