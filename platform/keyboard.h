// The BIOS keyboard (interrupt 16h): a ring of 15 keystrokes filled by the
// host, peeked and read by the program.
#pragma once
#include <cstdint>

struct BiosKeystroke {
  uint8_t character;  // AL: 0 for an extended key
  uint8_t scanCode;   // AH
  uint8_t shiftState; // the shift flags (16h AH = 02h) at the time of the key
};

constexpr uint8_t kShiftRight = 0x01;
constexpr uint8_t kShiftLeft = 0x02;
constexpr uint8_t kShiftCtrl = 0x04;
constexpr uint8_t kShiftAlt = 0x08;

// Program side. biosKeyAvailable() polls the host first (AH = 01h).
bool biosKeyAvailable();
BiosKeystroke biosReadKeystroke();  // AH = 00h; waits (idly) until a key arrives
uint8_t biosShiftState();           // AH = 02h: flags of the key at the head of the ring

// Host side. Returns false (key dropped, as the BIOS beeps) when the ring is full.
bool keyboardPush(BiosKeystroke key);
bool keyboardEmpty();
void resetKeyboard();

// Typed text: Unicode code points into the PC code page of a character code
// setting (1 United States CP437, 2 Multilingual CP850, 3 Portugal CP860,
// 4 Canada-French CP863, 5 Norway CP865; others as 1).  0 when the code page
// has no such character.
uint8_t unicodeToCodePage(uint32_t codePoint, int characterCode);
void keyboardSetCharacterCode(int characterCode);
int keyboardCharacterCode();
// Queues the keystrokes that typing this UTF-8 text on a PC keyboard gives.
void keyboardTypeUtf8(const char *text);
