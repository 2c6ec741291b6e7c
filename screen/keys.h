// The keyboard reader: BIOS keystrokes into the program's KeyCodes, typed PC
// characters into the organizer's character set.  Shared with pqdinst.
#pragma once
#include <cstdint>

using KeyCode = int;
constexpr KeyCode kKeyNone = 1;
constexpr KeyCode kKeyShiftTab = 7;
constexpr KeyCode kKeyBackspace = 8;
constexpr KeyCode kKeyTab = 9;
constexpr KeyCode kKeyHome = 11;
constexpr KeyCode kKeyEnter = 13;
constexpr KeyCode kKeyIns = 14;
constexpr KeyCode kKeyDel = 15;
constexpr KeyCode kKeyEnd = 23;
constexpr KeyCode kKeyShiftUp = 25;
constexpr KeyCode kKeyShiftDown = 26;
constexpr KeyCode kKeyEsc = 27;
constexpr KeyCode kKeyRight = 28;
constexpr KeyCode kKeyLeft = 29;
constexpr KeyCode kKeyUp = 30;
constexpr KeyCode kKeyDown = 31;
constexpr KeyCode kKeyF1 = 128;  // F1..F10 = 128..137
constexpr KeyCode kKeyF9 = 136;
constexpr KeyCode kKeyPgUp = 138;
constexpr KeyCode kKeyPgDn = 139;
constexpr KeyCode kKeyShiftF1 = 144;  // Shift+F1..F10 = 144..153
constexpr KeyCode kKeyShiftPgUp = 154;
constexpr KeyCode kKeyShiftPgDn = 155;

// Non-blocking: kKeyNone when no key waits.
KeyCode readKey();
// Typed character (0..255) into a KeyCode; uses the character code setting.
KeyCode translateChar(int character);
// The 128-byte table of a character code setting (outside 1..5: table 1).
const uint8_t *characterTable(int characterCode);
