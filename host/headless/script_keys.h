#pragma once
#include "platform/keyboard.h"

// The BIOS keystroke of a key name of the script language (F1, S-F1, Up,
// S-PgDn, C-e, Enter ...); false for an unknown name.
bool scriptKeystroke(const char *name, BiosKeystroke *key);
