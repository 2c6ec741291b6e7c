/*
 * Translates SDL key presses into the character, scan code and shift flags a PC BIOS would report.
 * sdlKeystroke tries the function keys, then the fixed table kKeys, then Ctrl with a letter, and
 * the first match wins. Keys that match nothing are left to SDL's text input.
 */
#include "host/sdl/sdl_keys.h"

namespace {

struct ExtendedKey {
  SDL_Scancode scancode;
  uint8_t character;
  uint8_t scanCode;
};

const ExtendedKey kKeys[] = {
    {SDL_SCANCODE_UP, 0, 0x48},        {SDL_SCANCODE_DOWN, 0, 0x50},     {SDL_SCANCODE_LEFT, 0, 0x4B},
    {SDL_SCANCODE_RIGHT, 0, 0x4D},     {SDL_SCANCODE_PAGEUP, 0, 0x49},   {SDL_SCANCODE_PAGEDOWN, 0, 0x51},
    {SDL_SCANCODE_HOME, 0, 0x47},      {SDL_SCANCODE_END, 0, 0x4F},      {SDL_SCANCODE_INSERT, 0, 0x52},
    {SDL_SCANCODE_DELETE, 0, 0x53},    {SDL_SCANCODE_RETURN, 0x0D, 0x1C}, {SDL_SCANCODE_KP_ENTER, 0x0D, 0x1C},
    {SDL_SCANCODE_ESCAPE, 0x1B, 0x01}, {SDL_SCANCODE_BACKSPACE, 0x08, 0x0E}, {SDL_SCANCODE_TAB, 0x09, 0x0F},
};

// Ctrl+letter gives the control character with the letter's scan code.
const uint8_t kLetterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

}  // namespace

bool sdlKeystroke(const SDL_KeyboardEvent &event, BiosKeystroke *key) {
  SDL_Keymod mods = static_cast<SDL_Keymod>(event.keysym.mod);
  uint8_t shift = 0;
  if (mods & KMOD_RSHIFT) shift |= kShiftRight;
  if (mods & KMOD_LSHIFT) shift |= kShiftLeft;
  if (mods & KMOD_CTRL) shift |= kShiftCtrl;
  if (mods & KMOD_ALT) shift |= kShiftAlt;
  SDL_Scancode scancode = event.keysym.scancode;
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    int n = scancode - SDL_SCANCODE_F1;
    // F3 gives 0x3D, and with Shift 0x56. Ctrl and Alt do not alter the code; they show only in
    // the shift flags.
    uint8_t code = (shift & (kShiftLeft | kShiftRight)) ? 0x54 + n : 0x3B + n;
    *key = {0, code, shift};
    return true;
  }
  for (const ExtendedKey &extended : kKeys) {
    if (extended.scancode == scancode) {
      uint8_t character = extended.character;
      if (scancode == SDL_SCANCODE_TAB && (shift & (kShiftLeft | kShiftRight))) {
        character = 0;  // Shift+Tab is an extended key
      }
      *key = {character, extended.scanCode, shift};
      return true;
    }
  }
  // Ctrl+C is letter 2, so character 0x03 with scan code 0x2E. Ctrl+M gives 0x0D like Enter, but
  // its scan code 0x32 tells it from Enter's 0x1C.
  if ((shift & kShiftCtrl) && scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    int letter = scancode - SDL_SCANCODE_A;
    *key = {static_cast<uint8_t>(letter + 1), kLetterScanCodes[letter], shift};
    return true;
  }
  // The caller's key is left unwritten here, so it may be used only after a true result.
  return false;
}
