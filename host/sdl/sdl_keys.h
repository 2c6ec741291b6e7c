#pragma once
#include <SDL.h>

#include "platform/keyboard.h"

// The BIOS keystroke of a key that does not type text (function, cursor and
// editing keys, Enter, Esc, Backspace, Tab, Ctrl+letter); false for keys
// that arrive as text or that the PC keyboard lacks.
bool sdlKeystroke(const SDL_KeyboardEvent &event, BiosKeystroke *key);
