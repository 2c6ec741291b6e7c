#include "platform/keyboard.h"

#include <cstring>

#include "platform/codepage.h"
#include "platform/host.h"

namespace {

// The BIOS buffer holds 16 words and keeps one free to tell full from empty.
constexpr int kRingSlots = 16;
constexpr int kRingCapacity = kRingSlots - 1;

struct KeyboardState {
  BiosKeystroke ring[kRingSlots] = {};
  int head = 0;
  int count = 0;
  int characterCode = 1;
};

KeyboardState keyboard;

// Scan codes of the US layout for the printable ASCII characters 20h..7Eh,
// with the Shift key that the character needs.
struct KeyPlace {
  uint8_t scanCode;
  bool shifted;
};

KeyPlace placeOf(char c) {
  static const char kRows[][2][14] = {
      // unshifted, shifted, starting at the scan code in kRowStart
      {"1234567890-=", "!@#$%^&*()_+"},
      {"qwertyuiop[]", "QWERTYUIOP{}"},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~"},
      {"zxcvbnm,./", "ZXCVBNM<>?"},
  };
  static const uint8_t kRowStart[] = {0x02, 0x10, 0x1E, 0x2C};
  if (c == ' ') {
    return {0x39, false};
  }
  if (c == '\\') {
    return {0x2B, false};
  }
  if (c == '|') {
    return {0x2B, true};
  }
  for (int row = 0; row < 4; ++row) {
    for (int shift = 0; shift < 2; ++shift) {
      const char *found = std::strchr(kRows[row][shift], c);
      if (found != nullptr) {
        return {static_cast<uint8_t>(kRowStart[row] + (found - kRows[row][shift])), shift == 1};
      }
    }
  }
  return {0, false};
}

// The keystroke a PC keyboard gives for one typed code point; false when the
// code page of the setting has no such character.
bool keystrokeOf(uint32_t codePoint, BiosKeystroke *key) {
  *key = BiosKeystroke{};
  switch (codePoint) {
    case '\r':
    case '\n':
      *key = {0x0D, 0x1C, 0};
      return true;
    case '\t':
      *key = {0x09, 0x0F, 0};
      return true;
    case '\b':
      *key = {0x08, 0x0E, 0};
      return true;
    case 0x1B:
      *key = {0x1B, 0x01, 0};
      return true;
    default:
      break;
  }
  if (codePoint >= 0x20 && codePoint < 0x7F) {
    KeyPlace place = placeOf(static_cast<char>(codePoint));
    *key = {static_cast<uint8_t>(codePoint), place.scanCode,
            static_cast<uint8_t>(place.shifted ? kShiftLeft : 0)};
    return true;
  }
  if (codePoint < 0x80) {
    return false;  // other control characters are not typed as text
  }
  uint8_t byte = unicodeToCodePage(codePoint, keyboard.characterCode);
  if (byte == 0) {
    return false;
  }
  // As the Alt+keypad method gives it: the character with no key behind it.
  *key = {byte, 0x00, 0};
  return true;
}

// One code point from UTF-8; malformed bytes are skipped one at a time.
bool nextCodePoint(const unsigned char **text, uint32_t *codePoint) {
  const unsigned char *p = *text;
  while (*p != 0) {
    unsigned char lead = *p;
    int extra = 0;
    uint32_t value = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
      *codePoint = lead;
      *text = p + 1;
      return true;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
      ++p;
      continue;
    }
    int i = 1;
    for (; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) {
        break;
      }
      value = (value << 6) | (p[i] & 0x3F);
    }
    if (i <= extra || value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      ++p;
      continue;
    }
    *codePoint = value;
    *text = p + extra + 1;
    return true;
  }
  *text = p;
  return false;
}

}  // namespace

bool biosKeyAvailable() {
  hostPump(keyboard.count == 0);
  return keyboard.count != 0;
}

BiosKeystroke biosReadKeystroke() {
  while (keyboard.count == 0) {
    hostPump(true);
  }
  BiosKeystroke key = keyboard.ring[keyboard.head];
  // A key once read leaves nothing behind: the ring also carries passwords.
  keyboard.ring[keyboard.head] = BiosKeystroke{};
  keyboard.head = (keyboard.head + 1) % kRingSlots;
  --keyboard.count;
  return key;
}

uint8_t biosShiftState() {
  // The flags travel with each key, so that a key read later still carries
  // the Shift or Ctrl that was held when it was pressed.
  return keyboard.count == 0 ? 0 : keyboard.ring[keyboard.head].shiftState;
}

bool keyboardPush(BiosKeystroke key) {
  if (keyboard.count == kRingCapacity) {
    return false;
  }
  keyboard.ring[(keyboard.head + keyboard.count) % kRingSlots] = key;
  ++keyboard.count;
  return true;
}

bool keyboardEmpty() { return keyboard.count == 0; }

void resetKeyboard() { keyboard = KeyboardState{}; }

uint8_t unicodeToCodePage(uint32_t codePoint, int characterCode) {
  if (codePoint < 0x80) {
    return static_cast<uint8_t>(codePoint);
  }
  return codePageByte(codePoint, characterCode);
}

void keyboardSetCharacterCode(int characterCode) { keyboard.characterCode = characterCode; }

int keyboardCharacterCode() { return keyboard.characterCode; }

void keyboardTypeUtf8(const char *text) {
  if (text == nullptr) {
    return;
  }
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  uint32_t codePoint = 0;
  uint32_t previous = 0;
  while (nextCodePoint(&p, &codePoint)) {
    // CR LF is one Enter, as a single line end.
    bool lineFeedAfterReturn = codePoint == '\n' && previous == '\r';
    previous = codePoint;
    BiosKeystroke key;
    if (!lineFeedAfterReturn && keystrokeOf(codePoint, &key)) {
      keyboardPush(key);
    }
  }
}
