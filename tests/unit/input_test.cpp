// The keyboard reader, the character translation, the mouse wrappers, the
// decoding of keys and clicks into menu choices and the editors' text cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame/frame_state.h"
#include "frame/settings.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "screen/keys.h"

namespace {

// Keyboard queue, mouse driver, input state, settings and frame state are globals that outlive a
// test, so the fixture resets them to keep one test's queued keys, latches or settings from
// reaching the next. TearDown leaves the frame state and the installed host alone; the next SetUp
// takes care of both.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostInstall(nullptr);
    resetKeyboard();
    resetMouse();
    resetInput();
    resetSystemSettings();
    resetFrameState();
  }
  void TearDown() override {
    resetKeyboard();
    resetMouse();
    resetInput();
    resetSystemSettings();
  }

  // Sends one raw keystroke through the queue and reads it back as a key code. The queue must be
  // empty beforehand, or readKey returns an older key. A refused push is reported, but the read
  // still goes ahead.
  static KeyCode keyFor(uint8_t character, uint8_t scanCode, uint8_t shiftState) {
    EXPECT_TRUE(keyboardPush({character, scanCode, shiftState}));
    return readKey();
  }

  // A mouse in use, with a driver, its cursor shown.
  static void startMouse() {
    // Order matters here: the driver has to be present before mouseInit, which otherwise returns
    // -1, and the cursor has to be shown before a read, because mouseRead refuses while it is
    // hidden. Without mouseInUse, pollClick reports nothing. A failed ASSERT leaves only this
    // helper, not the test that called it.
    systemSettings.mouseInUse = 1;
    mouseHostSetPresent(true);
    ASSERT_EQ(mouseInit(), 0);
    mouseShowAt(-1, -1);
  }
};

constexpr uint8_t kNoShift = 0;
constexpr uint8_t kCtrl = kShiftCtrl;
constexpr uint8_t kLeftShift = kShiftLeft;
constexpr uint8_t kRightShift = kShiftRight;

// One raw keystroke with the key code it must become. A character of 0 marks an extended key,
// which is told apart by its scan code and shift state. An expected 1 stands for a keystroke with
// no use, and 32, a blank, for a character that has no counterpart.
struct KeystrokeCase {
  const char *what;
  uint8_t character, scanCode, shiftState;
  int characterCode;
  KeyCode expected;
};

// Ctrl is looked at first: Ctrl+Shift+E gives 25 just like Ctrl+E, and 0x7F gives 1 with Ctrl but
// 32 without. The four useful Ctrl letters share their codes with the shifted scroll keys, so
// Ctrl+E and Shift+Up are both 25. Function keys run in step with their scan codes: F8 is 0x42, 7
// above F1's 0x3B, hence 128 + 7 = 135, and Shift+F10 is 0x5D, 9 above 0x54, hence 144 + 9 = 153.
const KeystrokeCase kKeystrokes[] = {
    // Ctrl with a character: four scroll keys, everything else unused.
    {"Ctrl+E", 0x05, 0x12, kCtrl, 1, 25},
    {"Ctrl+D", 0x04, 0x20, kCtrl, 1, 26},
    {"Ctrl+R", 0x12, 0x13, kCtrl, 1, 154},
    {"Ctrl+F", 0x06, 0x21, kCtrl, 1, 155},
    {"Ctrl+Shift+E", 0x05, 0x12, kCtrl | kLeftShift, 1, 25},
    {"Ctrl+A", 0x01, 0x1E, kCtrl, 1, 1},
    {"Ctrl+Enter", 0x0A, 0x1C, kCtrl, 1, 1},
    {"Ctrl+Backspace", 0x7F, 0x0E, kCtrl, 1, 1},
    // Extended keys.
    {"F1", 0, 0x3B, kNoShift, 1, 128},
    {"F8", 0, 0x42, kNoShift, 1, 135},
    {"F10", 0, 0x44, kNoShift, 1, 137},
    {"Shift+F1", 0, 0x54, kLeftShift, 1, 144},
    {"Shift+F10", 0, 0x5D, kRightShift, 1, 153},
    {"Shift+Tab", 0, 0x0F, kLeftShift, 1, 7},
    {"Ins", 0, 0x52, kNoShift, 1, 14},
    {"Del", 0, 0x53, kNoShift, 1, 15},
    {"Home", 0, 0x47, kNoShift, 1, 11},
    {"End", 0, 0x4F, kNoShift, 1, 23},
    {"Right", 0, 0x4D, kNoShift, 1, 28},
    {"Left", 0, 0x4B, kNoShift, 1, 29},
    {"Shift+Right is still Right", 0, 0x4D, kLeftShift, 1, 28},
    {"PgUp", 0, 0x49, kNoShift, 1, 138},
    {"PgDn", 0, 0x51, kNoShift, 1, 139},
    {"Up", 0, 0x48, kNoShift, 1, 30},
    {"Down", 0, 0x50, kNoShift, 1, 31},
    {"right Shift+PgUp", 0, 0x49, kRightShift, 1, 154},
    {"left Shift+PgDn", 0, 0x51, kLeftShift, 1, 155},
    {"Shift+Up", 0, 0x48, kLeftShift, 1, 25},
    {"Shift+Down", 0, 0x50, kRightShift, 1, 26},
    {"Ctrl+PgUp", 0, 0x84, kCtrl, 1, 1},
    {"Ctrl+F1", 0, 0x5E, kCtrl, 1, 1},
    {"Alt+X", 0, 0x2D, kShiftAlt, 1, 1},
    {"F11", 0, 0x85, kNoShift, 1, 1},
    // Characters.
    {"a", 'a', 0x1E, kNoShift, 1, 'a'},
    {"A", 'A', 0x1E, kLeftShift, 1, 'A'},
    {"tilde", '~', 0x29, kLeftShift, 1, '~'},
    {"underscore", '_', 0x0C, kLeftShift, 1, 32},
    {"grave accent", '`', 0x29, kNoShift, 1, 32},
    {"DEL character", 0x7F, 0x0E, kNoShift, 1, 32},
    {"Backspace", 0x08, 0x0E, kNoShift, 1, 8},
    {"Tab", 0x09, 0x0F, kNoShift, 1, 9},
    {"Enter", 0x0D, 0x1C, kNoShift, 1, 13},
    {"Esc", 0x1B, 0x01, kNoShift, 1, 27},
    {"Alt+keypad 3", 0x03, 0x00, kShiftAlt, 1, 3},
    // PC characters into the organizer's set.
    {"e acute, United States", 0x82, 0x00, kNoShift, 1, 0xB1},
    {"e acute, setting 0 uses the first table", 0x82, 0x00, kNoShift, 0, 0xB1},
    {"setting 9 uses the first table", 0x9D, 0x00, kNoShift, 9, 0xDE},
    {"Pts sign, setting 9: nothing in the first table", 0x9E, 0x00, kNoShift, 9, 32},
    {"multiplication sign, Multilingual", 0x9E, 0x00, kNoShift, 2, 0xE7},
    {"box drawing, the organizer lacks it", 0xB0, 0x00, kNoShift, 1, 32},
    {"y diaeresis, Multilingual lacks it", 0x98, 0x00, kNoShift, 2, 32},
    {"broken bar, Canada-French", 0xA0, 0x00, kNoShift, 4, 0x7C},
    {"double low line, Canada-French", 0x8D, 0x00, kNoShift, 4, 0x3D},
    {"double low line, Multilingual", 0xF2, 0x00, kNoShift, 2, 0x3D},
    {"broken bar, Multilingual", 0xDD, 0x00, kNoShift, 2, 0x7C},
    {"last entry, Multilingual", 0xFF, 0x00, kNoShift, 2, 32},
    {"A tilde, Portugal", 0x8E, 0x00, kNoShift, 3, 0xC5},
    {"u grave, Norway", 0x97, 0x00, kNoShift, 5, 0xB4},
};

TEST_F(InputTest, ReadKeyTurnsBiosKeystrokesIntoKeyCodes) {
  for (const KeystrokeCase &c : kKeystrokes) {
    SCOPED_TRACE(c.what);
    systemSettings.characterCode = static_cast<int16_t>(c.characterCode);
    EXPECT_EQ(keyFor(c.character, c.scanCode, c.shiftState), c.expected);
    // A keystroke must use up exactly one queue entry; a leftover would be read as the answer to
    // the next case.
    EXPECT_TRUE(keyboardEmpty());
  }
}

TEST_F(InputTest, ReadKeyWithoutKeyWaitingGivesNoKey) { EXPECT_EQ(readKey(), kKeyNone); }

// All four keys are queued before the first is read, so a shift state taken at reading time would
// be that of the last push, and the first key would come out as Up instead of Shift+Up.
TEST_F(InputTest, ShiftStateTravelsWithEachQueuedKey) {
  ASSERT_TRUE(keyboardPush({0, 0x48, kLeftShift}));
  ASSERT_TRUE(keyboardPush({0, 0x48, kNoShift}));
  ASSERT_TRUE(keyboardPush({0x05, 0x12, kCtrl}));
  ASSERT_TRUE(keyboardPush({'e', 0x12, kNoShift}));
  EXPECT_EQ(readKey(), kKeyShiftUp);
  EXPECT_EQ(readKey(), kKeyUp);
  EXPECT_EQ(readKey(), kKeyShiftUp);
  EXPECT_EQ(readKey(), 'e');
  EXPECT_EQ(readKey(), kKeyNone);
}

TEST_F(InputTest, KeyboardRingHoldsFifteenKeysAndDropsTheRest) {
  for (int i = 0; i < 15; ++i) {
    EXPECT_TRUE(keyboardPush({static_cast<uint8_t>('a' + i), 0, 0})) << i;
  }
  // The sixteenth key is refused and leaves the queue as it was: the reads below still give 'a' to
  // 'o' in order, and then nothing.
  EXPECT_FALSE(keyboardPush({'z', 0, 0}));
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(readKey(), 'a' + i);
  }
  EXPECT_EQ(readKey(), kKeyNone);
  // The ring wraps: after fifteen reads it takes fifteen keys again.
  for (int i = 0; i < 15; ++i) {
    // These pushes go in after the read and write positions have moved on, so a ring that failed
    // to wrap would refuse some of them or return the wrong key first.
    EXPECT_TRUE(keyboardPush({static_cast<uint8_t>('A' + i), 0, 0})) << i;
  }
  EXPECT_EQ(readKey(), 'A');
}

// A letter typed on a PC, found in the code page of the setting and then
// translated: the same letter sits at different places in different code
// pages, so these cross-check the five tables against each other.
struct LetterCase {
  // The conversion is checked in two steps, code point to code page byte and byte to organizer
  // character, so a failure shows which of the two tables is wrong.
  const char *what;
  uint32_t codePoint;
  int characterCode;
  uint8_t codePageByte;
  KeyCode organizer;
};

// Settings 1 to 5 stand for CP437, CP850, CP860, CP863 and CP865, and 0 behaves like 1. As an
// example, a tilde is 0xC6 in CP850 but 0x84 in CP860, and both must end as 0xD5. A letter can
// have a byte in the code page and still be missing from the organizer's set: o slash is 0x9B in
// CP850 and then becomes 32.
const LetterCase kLetters[] = {
    {"e acute, CP437", 0xE9, 1, 0x82, 0xB1},
    {"e acute, CP850", 0xE9, 2, 0x82, 0xB1},
    {"e acute, CP860", 0xE9, 3, 0x82, 0xB1},
    {"e acute, CP863", 0xE9, 4, 0x82, 0xB1},
    {"e acute, CP865", 0xE9, 5, 0x82, 0xB1},
    {"a acute, CP850", 0xE1, 2, 0xA0, 0xB0},
    {"a tilde, CP850", 0xE3, 2, 0xC6, 0xD5},
    {"a tilde, CP860", 0xE3, 3, 0x84, 0xD5},
    {"O tilde, CP850", 0xD5, 2, 0xE5, 0xC6},
    {"O tilde, CP860", 0xD5, 3, 0x99, 0xC6},
    {"A acute, CP850", 0xC1, 2, 0xB5, 0xA0},
    {"A acute, CP860", 0xC1, 3, 0x86, 0xA0},
    {"E grave, CP850", 0xC8, 2, 0xD4, 0xA6},
    {"E grave, CP863", 0xC8, 4, 0x91, 0xA6},
    {"three quarters, CP850", 0xBE, 2, 0xF3, 0xF0},
    {"three quarters, CP863", 0xBE, 4, 0xAD, 0xF0},
    {"one quarter, CP437", 0xBC, 1, 0xAC, 0xEF},
    {"one quarter, CP863", 0xBC, 4, 0xAC, 0xEF},
    {"division sign, CP437", 0xF7, 1, 0xF6, 0xE8},
    {"division sign, CP850", 0xF7, 2, 0xF6, 0xE8},
    {"sharp s, CP437", 0xDF, 1, 0xE1, 0xCD},
    {"micro sign, CP850", 0xB5, 2, 0xE6, 0xED},
    {"c cedilla, CP865", 0xE7, 5, 0x87, 0xDA},
    {"o slash, CP865: the organizer has none", 0xF8, 5, 0x9B, 32},
    {"o slash, CP850: the organizer has none", 0xF8, 2, 0x9B, 32},
    {"broken bar, CP850", 0xA6, 2, 0xDD, 0x7C},
    {"broken bar, CP863", 0xA6, 4, 0xA0, 0x7C},
    {"setting 0 types CP437", 0xC4, 0, 0x8E, 0xC0},
};

TEST_F(InputTest, TypedLettersReachTheOrganizerSetThroughTheirCodePage) {
  for (const LetterCase &c : kLetters) {
    SCOPED_TRACE(c.what);
    // translateChar gets only the byte and picks its table from this setting, while
    // unicodeToCodePage is given the code as an argument. Both must name the same code page, since
    // 0xA0 is a acute under setting 2 but the broken bar under setting 4.
    systemSettings.characterCode = static_cast<int16_t>(c.characterCode);
    uint8_t byte = unicodeToCodePage(c.codePoint, c.characterCode);
    EXPECT_EQ(byte, c.codePageByte);
    EXPECT_EQ(translateChar(byte), c.organizer);
  }
}

TEST_F(InputTest, CodePagesPassAsciiAndRefuseWhatTheyLack) {
  // The range goes past the five tables on purpose: 0 and 6 must also pass ASCII through and
  // answer 0, meaning no such character, for what they lack.
  for (int code = 0; code <= 6; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(unicodeToCodePage('A', code), 'A');
    EXPECT_EQ(unicodeToCodePage('~', code), '~');
    EXPECT_EQ(unicodeToCodePage(0x20AC, code), 0);   // euro sign
    EXPECT_EQ(unicodeToCodePage(0x1F600, code), 0);  // emoji
  }
  EXPECT_EQ(unicodeToCodePage(0xE3, 1), 0);   // a tilde: not in CP437
  EXPECT_EQ(unicodeToCodePage(0x3A9, 2), 0);  // Omega: not in CP850
  // Shows that the 0 for Omega above comes from CP850's own table and not from a general refusal
  // of Greek letters.
  EXPECT_EQ(unicodeToCodePage(0x3A9, 1), 0xEA);
}

TEST_F(InputTest, TypedTextBecomesTheKeystrokesOfAPcKeyboard) {
  // Two settings are involved: this one picks the code page that typed text is encoded in, the
  // system setting picks the table readKey translates from. With both at 1, e acute is queued as
  // 0x82 and read as 0xB1.
  keyboardSetCharacterCode(1);
  systemSettings.characterCode = 1;
  keyboardTypeUtf8("\xC3\xA9");  // e acute
  EXPECT_EQ(readKey(), 0xB1);
  EXPECT_EQ(readKey(), kKeyNone);

  // Euro sign (not in CP850) and a stray continuation byte are dropped;
  // CR LF is one Enter.
  keyboardSetCharacterCode(2);
  // The twelve bytes after "aZ" and before the tab hold a three-byte euro sign, a lone 0x80, a
  // two-byte o tilde and CR LF; only the last two leave keystrokes. With 'a', 'Z', tab and '!'
  // that makes six.
  keyboardTypeUtf8("aZ\xE2\x82\xAC\x80\xC3\xB5\r\n\t!");
  struct Expected {
    uint8_t character, scanCode, shiftState;
  };
  const Expected expected[] = {
      {'a', 0x1E, 0}, {'Z', 0x2C, kShiftLeft}, {0xE4, 0x00, 0},  // o tilde in CP850
      {0x0D, 0x1C, 0}, {0x09, 0x0F, 0},         {'!', 0x02, kShiftLeft},
  };
  for (const Expected &e : expected) {
    ASSERT_TRUE(biosKeyAvailable());
    // The shift state is asked for before the keystroke is taken, because it belongs to the key at
    // the head of the queue; afterwards it would describe the next one.
    EXPECT_EQ(biosShiftState(), e.shiftState);
    BiosKeystroke key = biosReadKeystroke();
    EXPECT_EQ(key.character, e.character);
    EXPECT_EQ(key.scanCode, e.scanCode);
  }
  EXPECT_FALSE(biosKeyAvailable());
}

// ---- decoding of keys ----------------------------------------------------

struct KeyDecodeCase {
  // The page of the key bar decides what F1 to F8 mean. The current mode makes a difference in
  // these cases for F8 on page 3 alone, where mode 4 gives command 11 and modes 1 and 5 give
  // command 3.
  int page;
  int currentMode;
  KeyCode key;
  MenuChoice expected;
};

// A choice has three fields of which at most one is set here; 0 means nothing chosen in that
// field, so an empty MenuChoice is the answer for a key or click without meaning.
MenuChoice modeChoice(int m) { return MenuChoice{m, 0, 0}; }
MenuChoice commandChoice(int c) { return MenuChoice{0, c, 0}; }
MenuChoice scrollChoice(int s) { return MenuChoice{0, 0, s}; }

// Page 1 maps F1 to F6 straight to modes 1 to 6, while pages 2 and 3 map the function keys to
// commands that do not follow the key order. Mode 7 comes from Esc, not from a function key.
// Scroll values 1 to 4 belong to the shifted keys and 11 to 14 to the plain ones, the same numbers
// the two scroll strips give for clicks. F9 decodes to nothing because cycleKeyBar handles it.
const KeyDecodeCase kKeyDecodes[] = {
    {1, 1, kKeyF1, modeChoice(1)},
    {1, 1, kKeyF1 + 1, modeChoice(2)},
    {1, 1, kKeyF1 + 2, modeChoice(3)},
    {1, 1, kKeyF1 + 3, modeChoice(4)},
    {1, 1, kKeyF1 + 4, modeChoice(5)},
    {1, 1, kKeyF1 + 5, modeChoice(6)},
    {1, 1, kKeyF1 + 6, MenuChoice{}},
    {1, 4, kKeyF1 + 7, MenuChoice{}},
    {2, 1, kKeyF1, commandChoice(1)},
    {2, 1, kKeyF1 + 1, commandChoice(2)},
    {2, 1, kKeyF1 + 2, commandChoice(20)},
    {2, 1, kKeyF1 + 3, commandChoice(5)},
    {2, 1, kKeyF1 + 4, commandChoice(6)},
    {2, 1, kKeyF1 + 5, commandChoice(7)},
    {2, 1, kKeyF1 + 6, commandChoice(4)},
    {2, 4, kKeyF1 + 7, commandChoice(3)},
    {3, 1, kKeyF1, commandChoice(1)},
    {3, 1, kKeyF1 + 1, commandChoice(2)},
    {3, 3, kKeyF1 + 2, commandChoice(9)},
    {3, 1, kKeyF1 + 3, commandChoice(10)},
    {3, 1, kKeyF1 + 4, commandChoice(6)},
    {3, 1, kKeyF1 + 5, commandChoice(7)},
    {3, 1, kKeyF1 + 6, commandChoice(8)},
    {3, 1, kKeyF1 + 7, commandChoice(3)},
    {3, 5, kKeyF1 + 7, commandChoice(3)},
    {3, 4, kKeyF1 + 7, commandChoice(11)},
    // F9, F10 and the shifted function keys choose nothing on any page.
    {1, 1, kKeyF9, MenuChoice{}},
    {2, 1, kKeyF1 + 9, MenuChoice{}},
    {3, 1, kKeyShiftF1, MenuChoice{}},
    // The same on every page.
    {1, 1, kKeyEnter, commandChoice(13)},
    {3, 1, kKeyEnter, commandChoice(13)},
    {2, 1, kKeyEsc, modeChoice(7)},
    {3, 4, kKeyEsc, modeChoice(7)},
    {1, 1, kKeyShiftPgUp, scrollChoice(1)},
    {2, 1, kKeyShiftUp, scrollChoice(2)},
    {3, 1, kKeyShiftDown, scrollChoice(3)},
    {1, 1, kKeyShiftPgDn, scrollChoice(4)},
    {2, 1, kKeyPgUp, scrollChoice(11)},
    {3, 1, kKeyUp, scrollChoice(12)},
    {1, 1, kKeyDown, scrollChoice(13)},
    {2, 1, kKeyPgDn, scrollChoice(14)},
    {2, 1, 'a', MenuChoice{}},
    {2, 1, kKeyLeft, MenuChoice{}},
};

void expectChoice(const MenuChoice &got, const MenuChoice &expected) {
  EXPECT_EQ(got.mode, expected.mode);
  EXPECT_EQ(got.command, expected.command);
  EXPECT_EQ(got.scroll, expected.scroll);
}

TEST_F(InputTest, DecodeKeyFollowsTheBarPage) {
  for (const KeyDecodeCase &c : kKeyDecodes) {
    SCOPED_TRACE(::testing::Message() << "page " << c.page << " mode " << c.currentMode << " key " << c.key);
    // decodeKey is given only the key and reads page and mode from the globals, so both are set
    // directly instead of being reached through F9.
    input.keyBarPage = c.page;
    frameState.currentMode = static_cast<int16_t>(c.currentMode);
    expectChoice(decodeKey(c.key), c.expected);
  }
}

// ---- decoding of clicks --------------------------------------------------

struct ClickCase {
  // Coordinates have y counted from the bottom of the 350-line screen, as mouseRead returns it,
  // not the driver's row from the top.
  int x, y;
  MenuChoice expected;
};

// The cases sit on the zone edges, which belong to the zone. Mode icons start at x 296 and repeat
// every 48 pixels, 40 wide, except that the fifth ends at 526, one pixel early. Command boxes are
// 20 high and 26 apart going down, so box n starts at y 266 - 26 * (n - 1): box 5 at 162, box 11
// at 6. Scroll boxes are 32 wide and touch, so 177 is still the first box and 178 already the
// second.
const ClickCase kClicks[] = {
    // Mode strip.
    {296, 300, modeChoice(1)},
    {335, 349, modeChoice(1)},
    {336, 320, MenuChoice{}},
    {295, 320, MenuChoice{}},
    {296, 299, MenuChoice{}},
    {344, 320, modeChoice(2)},
    {392, 320, modeChoice(3)},
    {479, 320, modeChoice(4)},
    {488, 320, modeChoice(5)},
    {526, 320, modeChoice(5)},
    {527, 320, MenuChoice{}},
    {536, 320, modeChoice(6)},
    {575, 320, modeChoice(6)},
    {584, 349, modeChoice(7)},
    {623, 300, modeChoice(7)},
    {624, 320, MenuChoice{}},
    // Command column.
    {551, 266, commandChoice(1)},
    {639, 285, commandChoice(1)},
    {550, 270, MenuChoice{}},
    {600, 286, MenuChoice{}},
    {600, 260, MenuChoice{}},
    {600, 259, commandChoice(2)},
    {600, 240, commandChoice(2)},
    {600, 162, commandChoice(5)},
    {600, 129, commandChoice(7)},
    {600, 58, commandChoice(9)},
    {600, 51, commandChoice(10)},
    {600, 25, commandChoice(11)},
    {551, 6, commandChoice(11)},
    {600, 5, MenuChoice{}},
    // Upper scroll strip.
    {146, 294, scrollChoice(1)},
    {177, 315, scrollChoice(1)},
    {178, 300, scrollChoice(2)},
    {209, 300, scrollChoice(2)},
    {210, 300, scrollChoice(3)},
    {242, 300, scrollChoice(4)},
    {273, 300, scrollChoice(4)},
    {274, 300, MenuChoice{}},
    {145, 300, MenuChoice{}},
    {200, 316, MenuChoice{}},
    {200, 293, MenuChoice{}},
    // Lower scroll strip.
    {418, 266, scrollChoice(11)},
    {449, 287, scrollChoice(11)},
    {450, 270, scrollChoice(12)},
    {482, 270, scrollChoice(13)},
    {513, 270, scrollChoice(13)},
    {514, 270, scrollChoice(14)},
    {545, 287, scrollChoice(14)},
    {546, 270, MenuChoice{}},
    {417, 270, MenuChoice{}},
    {450, 288, MenuChoice{}},
    {450, 265, MenuChoice{}},
    // Work area.
    {100, 100, MenuChoice{}},
};

TEST_F(InputTest, DecodeClickFindsTheHitZone) {
  for (const ClickCase &c : kClicks) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
    expectChoice(decodeClick(ScreenPoint{c.x, c.y}), c.expected);
  }
}

// ---- events ------------------------------------------------------------

TEST_F(InputTest, WaitMenuEventWithoutTheBarKeepsOnlyEscEnterAndScrolling) {
  // With the bar hidden, the function keys must not choose anything, since the user cannot see
  // what they stand for. The key code itself is still returned.
  struct Case {
    KeyCode key;
    MenuChoice withBar, withoutBar;
  };
  const Case cases[] = {
      {kKeyF1, modeChoice(1), MenuChoice{}},
      {kKeyF1 + 5, modeChoice(6), MenuChoice{}},
      {kKeyEsc, modeChoice(7), modeChoice(7)},
      {kKeyEnter, commandChoice(13), commandChoice(13)},
      {kKeyPgDn, scrollChoice(14), scrollChoice(14)},
      {kKeyShiftUp, scrollChoice(2), scrollChoice(2)},
      {'x', MenuChoice{}, MenuChoice{}},
  };
  for (int bar = 1; bar >= 0; --bar) {
    systemSettings.functionKeyDisplay = static_cast<int16_t>(bar);
    for (const Case &c : cases) {
      SCOPED_TRACE(::testing::Message() << "bar " << bar << " key " << c.key);
      // Through the BIOS, as the key is typed.
      BiosKeystroke stroke{};
      // Turns the key code back into the raw keystroke that produces it. The default covers
      // function keys only: F6 is kKeyF1 + 5 and becomes scan code 0x3B + 5 = 0x40. A new case
      // with another kind of key needs its own branch.
      switch (c.key) {
        case kKeyEsc: stroke = {0x1B, 0x01, 0}; break;
        case kKeyEnter: stroke = {0x0D, 0x1C, 0}; break;
        case kKeyPgDn: stroke = {0, 0x51, 0}; break;
        case kKeyShiftUp: stroke = {0, 0x48, kShiftLeft}; break;
        case 'x': stroke = {'x', 0x2D, 0}; break;
        default: stroke = {0, static_cast<uint8_t>(0x3B + c.key - kKeyF1), 0}; break;
      }
      ASSERT_TRUE(keyboardPush(stroke));
      // Starting from nines proves that waitMenuEvent writes all three fields, also when nothing
      // is chosen.
      MenuChoice choice{9, 9, 9};
      EXPECT_EQ(waitMenuEvent(&choice), c.key);
      expectChoice(choice, bar ? c.withBar : c.withoutBar);
    }
  }
}

// A click is reported at the press, and a latch then blocks further ones until both buttons are
// up. In the button argument of mouseHostUpdate, 1 is left, 2 is right and 3 is both.
TEST_F(InputTest, AHeldButtonClicksOnceAndTheNextClickNeedsARelease) {
  startMouse();
  mouseHostUpdate(10, 10, 1);  // left down
  EXPECT_EQ(pollClick(), 1);
  EXPECT_EQ(input.leftLatch, 1);
  EXPECT_EQ(pollClick(), 0);
  mouseHostUpdate(10, 10, 3);  // the right one joins in
  EXPECT_EQ(pollClick(), 0);
  mouseHostUpdate(10, 10, 2);  // left up, right still down
  // Letting go of the left button is not enough: the right one is still down and must not count as
  // a fresh press.
  EXPECT_EQ(pollClick(), 0);
  mouseHostUpdate(10, 10, 0);
  EXPECT_EQ(pollClick(), 0);
  // The latch is cleared by a poll that finds both buttons up, so a release has to be seen before
  // the next press can count.
  EXPECT_EQ(input.leftLatch, 0);
  mouseHostUpdate(10, 10, 2);
  EXPECT_EQ(pollClick(), 1);
  EXPECT_EQ(input.rightLatch, 1);
  EXPECT_EQ(input.leftLatch, 0);

  // waitMenuEvent shares the latches: the right button still held gives no
  // second event, so the waiting key comes through instead.
  ASSERT_TRUE(keyboardPush({0x0D, 0x1C, 0}));
  MenuChoice choice;
  EXPECT_EQ(waitMenuEvent(&choice), kKeyEnter);
  // The release is seen; the key that waits then comes first.
  mouseHostUpdate(10, 10, 0);
  ASSERT_TRUE(keyboardPush({0x1B, 0x01, 0}));
  EXPECT_EQ(waitMenuEvent(&choice), kKeyEsc);
  EXPECT_EQ(input.rightLatch, 0);
  // A new press on the ESC icon: a click, decoded at the mouse position.
  mouseHostUpdate(600, 349 - 320, 1);
  EXPECT_EQ(waitMenuEvent(&choice), 0);
  expectChoice(choice, modeChoice(7));
  EXPECT_EQ(input.leftLatch, 1);
  // A click on no zone is still an event, with nothing chosen.
  mouseHostUpdate(100, 100, 0);
  // This key gives the wait something to return with while it takes note of the release, so that
  // the right-button press below is a new click.
  ASSERT_TRUE(keyboardPush({'q', 0x10, 0}));
  EXPECT_EQ(waitMenuEvent(&choice), 'q');
  mouseHostUpdate(100, 100, 2);
  choice = MenuChoice{3, 3, 3};
  EXPECT_EQ(waitMenuEvent(&choice), 0);
  expectChoice(choice, MenuChoice{});
}

// A window host hands over all the events that came since its last pump: a
// quick click, or one made while the program was busy drawing, arrives as a
// press and its release in one pump.
int quickClicksLeft = 0;
bool quickClickGivesUp = false;  // a lost click ends the wait with an 'x'
// Stands in for a window host that delivers press and release together. By the time the program
// looks, the button is up again and the mouse has moved, so the click survives only if the press
// was recorded with its position.
void quickClickPump(bool) {
  if (quickClicksLeft > 0) {
    --quickClicksLeft;
    mouseHostUpdate(600, 349 - 320, 1);  // on the ESC icon
    // The release lands at (100, 100) in screen coordinates, which is in no zone, so decoding the
    // click there would choose nothing and the test would notice.
    mouseHostUpdate(100, 349 - 100, 0);  // released after a move away
  } else if (quickClickGivesUp && keyboardEmpty()) {
    // Queued only when the keyboard is empty, so repeated pumping adds one key at a time. It turns
    // a lost click into a failed comparison instead of an endless wait.
    keyboardPush({'x', 0x2D, 0});
  }
}
const HostOps kQuickClickHost = {quickClickPump, nullptr, nullptr};

TEST_F(InputTest, AClickReleasedBeforeTheProgramLooksStillCountsOnceWhereItWasMade) {
  startMouse();
  quickClicksLeft = 1;
  quickClickGivesUp = true;
  hostInstall(&kQuickClickHost);
  MenuChoice choice;
  EXPECT_EQ(waitMenuEvent(&choice), 0);
  quickClickGivesUp = false;
  // Drops any 'x' the pump may have queued, which would otherwise be read ahead of the 'k' below.
  resetKeyboard();
  expectChoice(choice, modeChoice(7));
  // Right after the click the position is that of the press; the next wait takes in the release
  // and moves it on to 100.
  EXPECT_EQ(input.mousePosition.x, 600);
  // Counted once: the next event is the key.
  ASSERT_TRUE(keyboardPush({'k', 0x25, 0}));
  EXPECT_EQ(waitMenuEvent(&choice), 'k');
  EXPECT_EQ(input.leftLatch, 0);
  EXPECT_EQ(input.mousePosition.x, 100);

  quickClicksLeft = 1;
  // pollClick runs the host's pump as well, so it must catch the same quick click, and again only
  // once. No give-up key is needed because it does not wait.
  EXPECT_EQ(pollClick(), 1);
  EXPECT_EQ(pollClick(), 0);
  hostInstall(nullptr);
}

TEST_F(InputTest, MouseNotInUseNeverClicks) {
  mouseHostSetPresent(true);
  ASSERT_EQ(mouseInit(), 0);
  mouseShowAt(-1, -1);
  // The driver is present, the cursor is shown and the press is on the ESC icon (row 20 is y 329),
  // so the mouse setting alone is what keeps the click from counting.
  mouseHostUpdate(600, 20, 1);
  EXPECT_EQ(pollClick(), 0);
  ASSERT_TRUE(keyboardPush({'k', 0x25, 0}));
  MenuChoice choice;
  EXPECT_EQ(waitMenuEvent(&choice), 'k');
}

TEST_F(InputTest, MouseYIsCountedFromTheBottom) {
  startMouse();
  ScreenPoint p;
  // Neither value is one mouseRead should return, so the checks for 0 show that it also writes the
  // button that is up.
  int left = -1, right = -1;
  mouseHostUpdate(100, 0, 2);
  ASSERT_EQ(mouseRead(&p, &left, &right), 0);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 349);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 1);
  mouseHostUpdate(639, 349, 1);
  ASSERT_EQ(mouseRead(&p, &left, &right), 0);
  EXPECT_EQ(p.x, 639);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 0);
  EXPECT_EQ(input.mousePosition.y, 0);

  // The conversion also runs the other way: y 300 reaches the driver as row 349 - 300 = 49, and
  // reading it back gives 300 again.
  ASSERT_EQ(mouseShowAt(20, 300), 0);
  int x = 0, row = 0, buttons = 0;
  mouseDriverRead(&x, &row, &buttons);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(row, 49);
  // The button pointers may be null when only the position is wanted.
  ASSERT_EQ(mouseRead(&p, nullptr, nullptr), 0);
  EXPECT_EQ(p.y, 300);
}

TEST_F(InputTest, MouseOperationsRefuseWithoutADriverOrAHiddenCursor) {
  EXPECT_EQ(mouseInit(), -1);
  EXPECT_EQ(input.mousePresent, 0);
  ScreenPoint p{1, 2};
  EXPECT_EQ(mouseShowAt(5, 5), -1);
  EXPECT_EQ(mouseRead(&p, nullptr, nullptr), -1);
  EXPECT_EQ(mouseCursorEnable(1), -1);
  EXPECT_EQ(mouseShutdown(), -1);
  // A refused read leaves the caller's point as it was.
  EXPECT_EQ(p.x, 1);

  mouseHostSetPresent(true);
  ASSERT_EQ(mouseInit(), 0);
  // Initialising does not show the cursor; that takes mouseCursorEnable or mouseShowAt, and
  // reading works only from then on.
  EXPECT_EQ(input.mouseShown, 0);
  EXPECT_FALSE(mouseDriverCursorShown());
  EXPECT_EQ(mouseRead(&p, nullptr, nullptr), -1);  // nothing is read while hidden
  EXPECT_EQ(mouseCursorEnable(1), 0);
  EXPECT_TRUE(mouseDriverCursorShown());
  EXPECT_EQ(mouseRead(&p, nullptr, nullptr), 0);
  EXPECT_EQ(mouseCursorEnable(0), 0);
  EXPECT_FALSE(mouseDriverCursorShown());
  EXPECT_EQ(mouseShutdown(), 0);
  EXPECT_EQ(input.mousePresent, 0);
  // The driver is still there, but after the shutdown the calls refuse again until the next
  // mouseInit.
  EXPECT_EQ(mouseShowAt(-1, -1), -1);
}

TEST_F(InputTest, F9CyclesTheBarPagesOnlyWhenTheBarIsShown) {
  enterGraphicsMode();
  systemSettings.functionKeyDisplay = 1;
  // The reset state is page 1, so four presses of F9 go to 2, 3, round to 1 and on to 2.
  const int pages[] = {2, 3, 1, 2};
  for (int page : pages) {
    cycleKeyBar(kKeyF9);
    EXPECT_EQ(input.keyBarPage, page);
  }
  cycleKeyBar(kKeyF1 + 9);  // F10
  // This is Shift+F9, which must not be taken for F9.
  cycleKeyBar(kKeyShiftF1 + 8);
  EXPECT_EQ(input.keyBarPage, 2);

  systemSettings.functionKeyDisplay = 0;
  cycleKeyBar(kKeyF9);
  EXPECT_EQ(input.keyBarPage, 2);
}

// ---- text cursor -----------------------------------------------------------

class TextCursorTest : public InputTest {
 protected:
  // The base SetUp has to run first, because it resets the input state and would wipe the cursor
  // colour. Colour 5 differs from the background's 0, so a drawn line can be told from an erased
  // one.
  void SetUp() override {
    InputTest::SetUp();
    enterGraphicsMode();
    input.cursorColour = 5;
  }
  // Colours of the pixel row just below a cell.
  static std::vector<int> lineBelow(int column, int row) {
    std::vector<int> colours;
    // Cells are 8 pixels wide and 14 high. The ten pixels are the cell's eight and one on either
    // side, to catch a line that is too long: column 3 reads x 23 to 32, and row 2 reads pixel row
    // 14 + 28 = 42, counted from the top. Column 0 would start at x -1, so the tests stay off it.
    for (int x = column * 8 - 1; x <= column * 8 + 8; ++x) {
      colours.push_back(biosReadPixel(x, 14 + row * 14));
    }
    return colours;
  }
  // The expected ten pixels, with background at both ends; drawn(0) is therefore a row without a
  // cursor.
  static std::vector<int> drawn(int colour) { return {0, colour, colour, colour, colour, colour, colour, colour, colour, 0}; }
};

TEST_F(TextCursorTest, CursorIsTheLineBelowTheCellAndMovesWithIt) {
  setTextCursorVisible(1);
  showTextCursor(3, 2);
  EXPECT_EQ(lineBelow(3, 2), drawn(5));
  EXPECT_EQ(input.cursorColumn, 3);
  EXPECT_EQ(input.cursorRow, 2);

  showTextCursor(4, 2);
  // The old line is gone. The single 5 at the end is x 32, the first pixel of the new cursor in
  // column 4.
  EXPECT_EQ(lineBelow(3, 2), std::vector<int>({0, 0, 0, 0, 0, 0, 0, 0, 0, 5}));
  EXPECT_EQ(lineBelow(4, 2), drawn(5));

  // Something drew over the line: showing it at the same cell draws it again.
  drawBox(0, 335 - 28, 100, 335 - 28, 0, 1);
  // drawBox counts y from the bottom, so 335 - 28 = 307 is pixel row 349 - 307 = 42, the line
  // under text row 2.
  EXPECT_EQ(lineBelow(4, 2), drawn(0));
  showTextCursor(4, 2);
  EXPECT_EQ(lineBelow(4, 2), drawn(5));

  setTextCursorVisible(0);
  EXPECT_EQ(lineBelow(4, 2), drawn(0));
  // Hiding erases the line and sets the position to -1, meaning no cursor is on the screen. While
  // it is hidden, showTextCursor neither draws nor records a cell.
  EXPECT_EQ(input.cursorColumn, -1);
  EXPECT_EQ(input.cursorRow, -1);
  showTextCursor(6, 6);
  EXPECT_EQ(lineBelow(6, 6), drawn(0));
  EXPECT_EQ(input.cursorColumn, -1);
}

TEST_F(TextCursorTest, SaveSlotsPutTheCursorBackOnlyWhenItWasOn) {
  setTextCursorVisible(1);
  showTextCursor(1, 1);
  // Saving notes in the slot whether the cursor was on, then switches it off and erases it.
  saveTextCursor(0);
  EXPECT_EQ(input.cursorEnabled, 0);
  EXPECT_EQ(lineBelow(1, 1), drawn(0));
  saveTextCursor(1);  // nested: the cursor was already off
  // Slot 1 was filled while the cursor was off, so restoring it changes nothing; only slot 0
  // remembers it as on. Nested users therefore need a slot each and restore in reverse order.
  restoreTextCursor(1);
  EXPECT_EQ(input.cursorEnabled, 0);
  restoreTextCursor(0);
  EXPECT_EQ(input.cursorEnabled, 1);
  showTextCursor(1, 1);
  EXPECT_EQ(lineBelow(1, 1), drawn(5));
}

}  // namespace
