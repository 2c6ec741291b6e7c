// The PC code pages of the character code settings, for typed text.
#pragma once
#include <cstdint>

// The byte 80h..FFh that stands for this code point in the code page of a
// character code setting (outside 1..5: the first), 0 when it has none.
uint8_t codePageByte(uint32_t codePoint, int characterCode);
