// The window host without a display (SDL's dummy video driver): keys of a
// modern keyboard arrive as the BIOS keystrokes of a PC keyboard, typed text
// as the organizer's letters, and closing the window presses Esc.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "frame/settings.h"
#include "host/sdl/sdl_host.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "screen/keys.h"

namespace {

class SdlHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // SDL reads this variable when its video part starts, so it has to be set before startSdlHost.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The host is started once for all tests of the suite; a failure is remembered here and makes
    // SetUp skip them.
    started_ = startSdlHost(1) == 0;
  }
  static void TearDownTestSuite() { hostInstall(nullptr); }
  void SetUp() override {
    if (!started_) {
      GTEST_SKIP() << "no SDL video driver";
    }
    resetKeyboard();
    resetSystemSettings();
    keyboardSetCharacterCode(1);
  }
  // Fills in the scancode and the modifiers but no key symbol, so the host has to translate by the
  // key's place. SDL_PushEvent copies the event, so a local one will do.
  static void pushKey(SDL_Scancode scancode, uint16_t mods) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mods;
    SDL_PushEvent(&event);
  }
  static void pushText(const char *text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The text field of an SDL event has a fixed size; longer text is cut, not written past it.
    std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
    SDL_PushEvent(&event);
  }
  // Events wait in SDL's queue until hostPump hands them to the keyboard, so a read without the
  // pump would miss them.
  static KeyCode nextKey() {
    hostPump(false);
    return readKey();
  }
  static bool started_;
};

bool SdlHostTest::started_ = false;

struct KeyCase {
  SDL_Scancode scancode;
  uint16_t mods;
  KeyCode expected;
};

TEST_F(SdlHostTest, KeysArriveAsTheProgramsKeyCodes) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_F1, KMOD_NONE, kKeyF1},          {SDL_SCANCODE_F10, KMOD_NONE, kKeyF1 + 9},
      {SDL_SCANCODE_F3, KMOD_LSHIFT, kKeyShiftF1 + 2}, {SDL_SCANCODE_UP, KMOD_NONE, kKeyUp},
      {SDL_SCANCODE_UP, KMOD_RSHIFT, kKeyShiftUp},   {SDL_SCANCODE_DOWN, KMOD_LSHIFT, kKeyShiftDown},
      {SDL_SCANCODE_PAGEUP, KMOD_NONE, kKeyPgUp},    {SDL_SCANCODE_PAGEDOWN, KMOD_LSHIFT, kKeyShiftPgDn},
      {SDL_SCANCODE_HOME, KMOD_NONE, kKeyHome},      {SDL_SCANCODE_END, KMOD_NONE, kKeyEnd},
      {SDL_SCANCODE_INSERT, KMOD_NONE, kKeyIns},     {SDL_SCANCODE_DELETE, KMOD_NONE, kKeyDel},
      {SDL_SCANCODE_RETURN, KMOD_NONE, kKeyEnter},   {SDL_SCANCODE_ESCAPE, KMOD_NONE, kKeyEsc},
      {SDL_SCANCODE_BACKSPACE, KMOD_NONE, kKeyBackspace}, {SDL_SCANCODE_TAB, KMOD_NONE, kKeyTab},
      {SDL_SCANCODE_TAB, KMOD_LSHIFT, kKeyShiftTab}, {SDL_SCANCODE_E, KMOD_LCTRL, kKeyShiftUp},
      {SDL_SCANCODE_D, KMOD_LCTRL, kKeyShiftDown},   {SDL_SCANCODE_R, KMOD_RCTRL, kKeyShiftPgUp},
      {SDL_SCANCODE_F, KMOD_LCTRL, kKeyShiftPgDn},
  };
  // Each key is read back before the next is pushed, so a wrong code is reported for its own case.
  // Ctrl with E, D, R or F must give the same codes as Shift with the matching cursor key.
  for (const KeyCase &c : cases) {
    pushKey(c.scancode, c.mods);
    EXPECT_EQ(nextKey(), c.expected) << SDL_GetScancodeName(c.scancode) << " mods " << c.mods;
  }
}

TEST_F(SdlHostTest, TypedTextArrivesInTheOrganizersCharacterSet) {
  pushText("a\xC3\xA9Z");  // a, e-acute, Z
  hostPump(false);
  EXPECT_EQ(readKey(), 'a');
  // The two UTF-8 bytes C3 A9 become the single code B1; the kKeyNone at the end shows that no
  // byte was left over.
  EXPECT_EQ(readKey(), 0xB1);
  EXPECT_EQ(readKey(), 'Z');
  EXPECT_EQ(readKey(), kKeyNone);
}

TEST_F(SdlHostTest, ClosingTheWindowPressesEscAfterTheKeysAlreadyTyped) {
  pushKey(SDL_SCANCODE_F2, KMOD_NONE);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  hostPump(false);
  EXPECT_EQ(readKey(), kKeyF1 + 1);
  EXPECT_EQ(readKey(), kKeyEsc);
  // One SDL_QUIT was pushed, yet a second Esc arrives, because a single one would leave only the
  // innermost mode.
  EXPECT_EQ(readKey(), kKeyEsc) << "Esc goes on until the program has left its modes";
}

}  // namespace
